// Test helper: Boards from SFEN text and from the problem corpus, and the board turned half a
// circle with the colours exchanged.
#ifndef KAZANE_TESTS_EVAL_POSITIONS_H
#define KAZANE_TESTS_EVAL_POSITIONS_H

#include <string>
#include <vector>

#include "board/shogi.h"

struct Diagram {
    std::string name;
    unsigned char cells[81];
    int hands[24];
};

// Fails the current test (and returns an empty diagram) on malformed SFEN.
Diagram FromSfen(const char* sfen);
// Every problem of the bundled corpus that the reader accepts.
std::vector<Diagram> CorpusDiagrams();
// Rotated by 180 degrees, sente's pieces and hand become gote's and the other way round.
Diagram Rotated(const Diagram& d);

inline Board MakeBoard(const Diagram& d) {
    return Board(d.cells, d.hands);
}

#endif
