// Perft: leaf counts of the move tree against published and referee counts. This exercises the
// generator together with making and unmaking moves.
#include <gtest/gtest.h>

#include <string>

#include "position_helpers.h"

namespace {

using testpos::FromSfen;
using testpos::Perft;
using testpos::Position;

TEST(Perft, InitialPosition) {
    Position p = FromSfen("lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1");
    ASSERT_TRUE(p.ok);
    // Entry depth - 1 holds the count for that depth: 900 at depth 2 is the sum of gote's replies
    // over sente's 30 first moves.
    const uint64_t expected[] = {30, 900, 25470, 719731};
    for (int depth = 1; depth <= 4; ++depth)
        EXPECT_EQ(Perft(p.board, p.side, depth), expected[depth - 1]) << "depth " << depth;
}

TEST(Perft, Matsuri) {
    Position p = FromSfen("l6nl/5+P1gk/2np1S3/p1p4Pp/3P2Sp1/1PPb2P1P/P5GS1/R8/LN4bKL w RGgsn5p 1");
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(Perft(p.board, p.side, 1), 207u);
    // Summed over the 207 gote moves, about 139 sente replies each.
    EXPECT_EQ(Perft(p.board, p.side, 2), 28684u);
}

// The tree walk leaves the board as it found it.
TEST(Perft, BoardUnchangedAfterWalk) {
    Position p = FromSfen("l6nl/5+P1gk/2np1S3/p1p4Pp/3P2Sp1/1PPb2P1P/P5GS1/R8/LN4bKL w RGgsn5p 1");
    ASSERT_TRUE(p.ok);
    // Copied before the walk, since the comparisons below need the position as it stood.
    Board before = p.board;
    Perft(p.board, p.side, 2);
    // Piece lists are not compared: undoing a capture may leave them in another order, which the
    // Restored check in the invariant test also allows.
    EXPECT_EQ(memcmp(p.board.ban.cell, before.ban.cell, sizeof before.ban.cell), 0);
    EXPECT_EQ(p.board.hashKey, before.hashKey);
    EXPECT_EQ(p.board.handS, before.handS);
    EXPECT_EQ(p.board.handG, before.handG);
}

TEST(Perft, RefereeDepthTwo) {
    auto rows = testpos::ReadTsv(testpos::DataPath("referee/positions.tsv"));
    // The exact row count keeps an empty or shortened table from passing with few or no positions
    // checked.
    ASSERT_EQ(rows.size(), 300u);
    for (const auto& row : rows) {
        Position p = FromSfen(row[1]);
        ASSERT_TRUE(p.ok) << row[0];
        // Column 4 holds the depth 2 count; column 2 of the same row is the plain move count.
        EXPECT_EQ(Perft(p.board, p.side, 2), std::stoull(row[4])) << row[0] << " " << row[1];
    }
}

TEST(Perft, RefereeDepthThree) {
    auto rows = testpos::ReadTsv(testpos::DataPath("referee/perft3.tsv"));
    ASSERT_EQ(rows.size(), 150u);
    for (const auto& row : rows) {
        Position p = FromSfen(row[1]);
        ASSERT_TRUE(p.ok) << row[0];
        // This table has its own layout, with the depth 3 count in column 2.
        EXPECT_EQ(Perft(p.board, p.side, 3), std::stoull(row[2])) << row[0] << " " << row[1];
    }
}

}  // namespace
