// Shared by the board tests: positions from SFEN or problem files, move names, perft.
#ifndef KAZANE_TESTS_BOARD_POSITION_HELPERS_H
#define KAZANE_TESTS_BOARD_POSITION_HELPERS_H

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/perft.h"
#include "board/shogi.h"
#include "problem/reader.h"
#include "positions.h"
#include "sfen.h"

namespace testpos {

inline std::string DataPath(const std::string& relative) {
    return std::string(KAZANE_TEST_DATA) + "/" + relative;
}

// A position with its side to move; ok is false when the text could not be read.
using Position = TestPosition;

inline Position FromSfen(const std::string& sfen) { return PositionFromSfen(sfen); }
inline Position FromMal(const std::string& path) { return PositionFromMal(path); }

// Tab-separated lines, split into fields.
inline std::vector<std::vector<std::string>> ReadTsv(const std::string& path) {
    std::vector<std::vector<std::string>> rows;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        std::vector<std::string> fields;
        std::stringstream ss(line);
        std::string field;
        while (std::getline(ss, field, '\t')) fields.push_back(field);
        rows.push_back(fields);
    }
    return rows;
}

// "7776" for a plain move, "2322+" promoting, "2322=" the marked non-promotion, "P*55" a drop
// (the letter of the kind, lower case for gote).
inline std::string MoveName(Te te) {
    static const char kLetters[] = ".PLNSGBRK";
    char text[16];
    if (te.IsDrop()) {
        int kind = te.piece() & 7;
        char letter = kLetters[kind];
        if (te.piece() & GOTE) letter = char(letter - 'A' + 'a');
        snprintf(text, sizeof text, "%c*%02X", letter, te.to());
    } else {
        snprintf(text, sizeof text, "%02X%02X%s", te.from(), te.to(),
                 te.promote()     ? "+"
                 : te.unpromote() ? "="
                                  : "");
    }
    return text;
}

inline std::vector<std::string> MoveNames(const Te* moves, int n) {
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) names.push_back(MoveName(moves[i]));
    return names;
}

using ::Perft;

}  // namespace testpos

#endif
