// A move that breaks the calling rules stops the process with the board, the move and the
// check's line, before the tables are corrupted further.
#include <gtest/gtest.h>

#include <csignal>

#include "board/shogi.h"

namespace {

Board GoldAndKings() {
    unsigned char cells[81] = {};
    int hands[24] = {};
    cells[4] = OU + GOTE;       // 5一
    cells[1 * 9 + 4] = KI;      // 5二
    cells[8 * 9 + 4] = OU;      // 5九
    return Board(cells, hands);
}

}  // namespace

TEST(MoveAbortDeathTest, EachConsistencyStopNamesItsLine) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A pawn dropped from an empty hand.
    EXPECT_EXIT(
        {
            Board board = GoldAndKings();
            board.Move(SENTE, Te(0x55, 0, 0, FU, 0));
        },
        ::testing::KilledBySignal(SIGABRT), "^Abort:Shogi:1819\n$");
    // Taking back a capture whose piece never reached the capturer's hand.
    EXPECT_EXIT(
        {
            Board board = GoldAndKings();
            board.UndoMove(SENTE, Te(0x52, 0x53, 0, KI, FU + GOTE));
        },
        ::testing::KilledBySignal(SIGABRT), "^Abort:Shogi:2007\n$");
    // Taking back a drop that is not on its square.
    EXPECT_EXIT(
        {
            Board board = GoldAndKings();
            board.UndoMove(SENTE, Te(0x55, 0, 0, KI, 0));
        },
        ::testing::KilledBySignal(SIGABRT), "^Abort:Shogi:2220\n$");
}
