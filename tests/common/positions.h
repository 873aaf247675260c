// Test helper: a position with its side to move, read from an SFEN or a problem file.
#ifndef KAZANE_TESTS_COMMON_POSITIONS_H
#define KAZANE_TESTS_COMMON_POSITIONS_H

#include <string>

#include "board/shogi.h"

struct TestPosition {
    bool ok = false;  // false when the text or the file could not be read
    int side = 0;     // the side to move (SENTE or GOTE)
    Board board;
};

TestPosition PositionFromSfen(const std::string& sfen);
TestPosition PositionFromMal(const std::string& path);

#endif
