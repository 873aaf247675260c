// Test helper: a corpus problem (its SFEN and its solution in USI) as a Board, the attacker
// and the line as moves, read move by move with the USI parser.
#ifndef KAZANE_TESTS_COMMON_CORPUS_LINE_H
#define KAZANE_TESTS_COMMON_CORPUS_LINE_H

#include <sstream>
#include <string>
#include <vector>

#include "board/shogi.h"
#include "board/usi_move.h"
#include "corpus_tsv.h"
#include "sfen.h"

struct CorpusLine {
    bool ok = false;
    std::string error;  // the move that did not read, when !ok
    int attacker = 0;
    Board start;
    std::vector<Te> moves;
};

// Columns of problems.tsv: set, id, SFEN, length, solution, source.
inline CorpusLine ReadCorpusLine(const std::string& sfen, const std::string& usiLine) {
    CorpusLine c;
    unsigned char cells[81];
    int hands[24];
    if (!SfenToDiagram(sfen.c_str(), cells, hands, &c.attacker)) {
        c.error = "bad SFEN";
        return c;
    }
    c.start = Board(cells, hands);
    Board board = c.start;
    std::istringstream words(usiLine);
    std::string word;
    int side = c.attacker;
    while (words >> word) {
        Te te(0);
        if (!UsiToTe(board, side, word.c_str(), &te)) {
            c.error = word;
            return c;
        }
        c.moves.push_back(te);
        board.Move(side, te);
        side ^= GOTE;
    }
    c.ok = true;
    return c;
}

#endif
