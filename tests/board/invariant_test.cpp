// Along seeded random games, the incrementally kept tables equal those of a board set up fresh
// from the same cells and hands, every undo restores the position exactly, and the key of a
// move's position is known before the move is made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "position_helpers.h"

namespace {

using testpos::Position;

bool OnBoard(int sq) {
    return IsBoardSquare(sq);
}

Board Fresh(const Board& b) {
    unsigned char cells[81];
    int hands[24] = {};
    for (int rank = 1; rank <= 9; ++rank)
        for (int file = 1; file <= 9; ++file)
            cells[(rank - 1) * 9 + (9 - file)] = b.ban[MakeSquare(file, rank)];
    for (int kind = FU; kind <= HI; ++kind) {
        hands[kind] = HandCount(b.handS, kind);
        hands[16 + kind] = HandCount(b.handG, kind);
    }
    return Board(cells, hands);
}

// Attack words (attack part and king lines), pins, key, hands and king squares, on board
// squares only: wall-cell words carry leftover bits.
testing::AssertionResult SameTables(const Board& expected, const Board& actual) {
    for (int sq = 0x11; sq <= 0x99; ++sq) {
        if (!OnBoard(sq)) continue;
        if (expected.ban[sq] != actual.ban[sq])
            return testing::AssertionFailure() << "ban at " << std::hex << sq;
        if (expected.kikiS[sq] != actual.kikiS[sq])
            return testing::AssertionFailure() << "kikiS at " << std::hex << sq << ": "
                                               << expected.kikiS[sq] << " vs " << actual.kikiS[sq];
        if (expected.kikiG[sq] != actual.kikiG[sq])
            return testing::AssertionFailure() << "kikiG at " << std::hex << sq << ": "
                                               << expected.kikiG[sq] << " vs " << actual.kikiG[sq];
        if (expected.pin[sq] != actual.pin[sq])
            return testing::AssertionFailure() << "pin at " << std::hex << sq << ": " << std::dec
                                               << expected.pin[sq] << " vs " << actual.pin[sq];
    }
    if (expected.hashKey != actual.hashKey) return testing::AssertionFailure() << "hashKey";
    if (expected.handS != actual.handS || expected.handG != actual.handG)
        return testing::AssertionFailure() << "hands";
    if (expected.knpos[1] != actual.knpos[1] || expected.knpos[2] != actual.knpos[2])
        return testing::AssertionFailure() << "king squares";
    return testing::AssertionSuccess();
}

// After an undo: the tables as before, and without a capture the piece lists too.
testing::AssertionResult Restored(const Board& before, const Board& after, Te move) {
    testing::AssertionResult same = SameTables(before, after);
    if (!same) return same;
    if (memcmp(before.ban.cell, after.ban.cell, sizeof before.ban.cell) != 0)
        return testing::AssertionFailure() << "ban outside the board";
    if (move.capture() == 0 && (memcmp(before.knpos, after.knpos, sizeof before.knpos) != 0 ||
                                memcmp(before.knkind, after.knkind, sizeof before.knkind) != 0))
        return testing::AssertionFailure() << "piece lists";
    return testing::AssertionSuccess();
}

// The pawn drop in front of the enemy king is left out exactly when the defender would have
// no reply to it.
testing::AssertionResult PawnDropMateAgrees(Board& b, int side) {
    int king = b.KingSquare(side ^ GOTE);
    if (king == 0 || (b.Hand(side) & 0xFF) == 0 || b.InCheck(side))
        return testing::AssertionSuccess();
    int to = king + (side == SENTE ? 1 : -1);
    if (!OnBoard(to) || b.ban[to] != EMPTY) return testing::AssertionSuccess();
    for (int rank = 1; rank <= 9; ++rank)
        if (b.ban[(to & 0xF0) + rank] == (side | FU)) return testing::AssertionSuccess();
    bool mate = b.IsPawnDropMate(side, to);
    Te drop(uint32_t(to) | (uint32_t(side | FU) << 17));
    b.Move(side, drop);
    Te replies[MAX_MOVES];
    int n = b.GenMoves(side ^ GOTE, replies);
    b.UndoMove(side, drop);
    if (mate != (n == 0))
        return testing::AssertionFailure()
               << "pawn drop on " << std::hex << to << ": IsPawnDropMate " << mate << ", replies "
               << std::dec << n;
    return testing::AssertionSuccess();
}

std::vector<Position> StartPositions() {
    std::vector<Position> starts;
    const char* sfens[] = {
        "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1",
        // Many pieces in hand, for both sides or for one.
        "4k4/9/9/9/9/9/9/9/4K4 b R2B2G2S2N2L9Pr2g2s2n2l9p 1",
        "8k/8G/9/9/9/9/9/9/9 w 2R2B3G4S4N4L18P 1",
        "R8/2K1S1SSk/4B4/9/9/9/9/9/1L1L1L3 b RBGSNLP3g3n17p 1",
    };
    for (const char* sfen : sfens) starts.push_back(testpos::FromSfen(sfen));
    // The first problem of every corpus set, and a second one of the first two sets.
    namespace fs = std::filesystem;
    std::vector<std::string> dirs;
    for (const auto& entry : fs::directory_iterator(testpos::DataPath("corpus")))
        if (entry.is_directory()) dirs.push_back(entry.path().string());
    std::sort(dirs.begin(), dirs.end());
    for (size_t d = 0; d < dirs.size(); ++d) {
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(dirs[d]))
            if (entry.path().extension() == ".mal") files.push_back(entry.path().string());
        std::sort(files.begin(), files.end());
        for (size_t i = 0; i < files.size() && i < (d < 2 ? 2u : 1u); ++i)
            starts.push_back(testpos::FromMal(files[i]));
    }
    return starts;
}

TEST(Invariants, RandomGamesMatchFreshSetUp) {
    std::vector<Position> starts = StartPositions();
    ASSERT_GE(starts.size(), 14u);
    std::mt19937 rng(20240601);
    int plies = 0;
    for (size_t s = 0; s < starts.size(); ++s) {
        ASSERT_TRUE(starts[s].ok) << "start " << s;
        for (int game = 0; game < 3; ++game) {
            Board b = starts[s].board;
            int side = starts[s].side;
            std::vector<Te> played;
            std::string history;
            for (int ply = 0; ply < 120; ++ply) {
                Te moves[MAX_MOVES];
                int n = b.GenMoves(side, moves);
                if (n == 0) break;
                ASSERT_TRUE(PawnDropMateAgrees(b, side)) << "start " << s << history;
                // The key of every move's position, worked out without making the move.
                for (int i = 0; i < n; ++i) {
                    Board after = b;
                    after.Move(side, moves[i]);
                    ASSERT_EQ(b.NextKyokumen(moves[i]), after.hashKey)
                        << testpos::MoveName(moves[i]) << ", start " << s << history;
                }
                Te m = moves[rng() % n];
                history += " " + testpos::MoveName(m);
                Board before = b;
                b.Move(side, m);
                ASSERT_TRUE(SameTables(Fresh(b), b)) << "after Move, start " << s << history;
                b.UndoMove(side, m);
                ASSERT_TRUE(Restored(before, b, m)) << "after UndoMove, start " << s << history;
                b.Move(side, m);
                played.push_back(m);
                side ^= GOTE;
                ++plies;
            }
            // Unwinding the whole game gives back the start position.
            for (size_t i = played.size(); i-- > 0;) {
                side ^= GOTE;
                b.UndoMove(side, played[i]);
                ASSERT_TRUE(SameTables(Fresh(b), b)) << "unwinding, start " << s << history;
            }
            ASSERT_TRUE(SameTables(starts[s].board, b)) << "start " << s << history;
        }
    }
    EXPECT_GT(plies, 3000);
}

}  // namespace
