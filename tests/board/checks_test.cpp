// Check generation against the slow references, the referee's counts and the order rules.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "board/shogi.h"
#include "sfen.h"

namespace {

struct RefereePosition {
    std::string sfen;
    int legal, checks;
};

std::vector<RefereePosition> ReadReferee() {
    std::vector<RefereePosition> positions;
    FILE* tsv = fopen(KAZANE_TEST_DATA "/referee/positions.tsv", "r");
    if (tsv == nullptr) return positions;
    char line[1024];
    while (fgets(line, sizeof(line), tsv)) {
        char name[64], sfen[512];
        int legal, checks;
        if (sscanf(line, "%63[^\t]\t%511[^\t]\t%d\t%d", name, sfen, &legal, &checks) == 4)
            positions.push_back({sfen, legal, checks});
    }
    fclose(tsv);
    return positions;
}

Board FromSfen(const std::string& sfen, int* side) {
    unsigned char cells[81];
    int hands[24];
    EXPECT_TRUE(SfenToDiagram(sfen.c_str(), cells, hands, side)) << sfen;
    return Board(cells, hands);
}

// Make and unmake may exchange piece numbers and leave bits on wall cells; positions compare by
// cells, hands, key, and the attack words and pins of board squares.
bool SamePosition(const Board& a, const Board& b) {
    if (a.handS != b.handS || a.handG != b.handG || a.hashKey != b.hashKey) return false;
    for (int sq = 0x11; sq <= 0x99; ++sq) {
        if (!IsBoardSquare(sq)) continue;
        if (a.ban[sq] != b.ban[sq] || a.kikiS[sq] != b.kikiS[sq] || a.kikiG[sq] != b.kikiG[sq] ||
            a.pin[sq] != b.pin[sq])
            return false;
    }
    return true;
}

int DropRank(Te te) {
    // Drop groups come in the order gold, silver, knight, lance, pawn, bishop, rook.
    static const int rank[8] = {0, 5, 4, 3, 2, 1, 6, 7};
    return rank[te.piece() & 7];
}

// MakeChecks on one position: same set as the checks among the legal moves (by identity), no
// duplicates, board moves before drops in the group order, the board unchanged.
void ExpectChecksComplete(Board& board, int side, const std::string& label, int expectedCount = -1) {
    Board before = board;
    Te checks[MAX_MOVES], reference[MAX_MOVES], copied[MAX_MOVES];
    uint8_t seen = 0;
    int n = board.MakeChecks(side, checks, &seen);
    if (!board.InCheck(side)) {
        ASSERT_EQ(memcmp(&before, &board, sizeof(Board)), 0) << label;  // read only
    }
    ASSERT_TRUE(SamePosition(before, board)) << label;
    int m = board.MakeChecks_old2(side, reference);
    ASSERT_TRUE(SamePosition(before, board)) << label;
    Board copy = board;
    int c = board.MakeChecks_copy(side, copied);
    ASSERT_EQ(memcmp(&copy, &board, sizeof(Board)), 0) << label;
    ASSERT_EQ(m, c) << label;
    if (board.KingSquare(side ^ GOTE) == 0) {
        EXPECT_EQ(n, 0) << label;
        return;
    }
    std::set<uint32_t> got, want;
    for (int i = 0; i < n; ++i) EXPECT_TRUE(got.insert(checks[i].Id()).second) << label << " duplicate";
    for (int i = 0; i < m; ++i) want.insert(reference[i].Id());
    for (int i = 0; i < c; ++i) EXPECT_EQ(copied[i].value, reference[i].value) << label;
    EXPECT_EQ(got, want) << label;
    if (expectedCount >= 0) {
        EXPECT_EQ(n, expectedCount) << label;
    }
    if (board.InCheck(side)) return;
    for (int i = 1; i < n; ++i) {
        if (!checks[i - 1].IsDrop()) continue;
        ASSERT_TRUE(checks[i].IsDrop()) << label << " board move after a drop";
        EXPECT_LE(DropRank(checks[i - 1]), DropRank(checks[i])) << label << " drop order";
    }
}

// Plays `games` random games of up to 80 plies from each start, calling visit(board, mover,
// label) before every move; a failure ends the walk. Returns the plies played.
template <size_t N, class Visit>
int WalkRandomGames(const char* const (&starts)[N], uint32_t seed, int games, Visit visit) {
    std::mt19937 random(seed);
    int plies = 0;
    for (const char* start : starts) {
        int side;
        Board board = FromSfen(start, &side);
        for (int game = 0; game < games; ++game) {
            Board position = board;
            int mover = side;
            for (int ply = 0; ply < 80; ++ply) {
                visit(position, mover, std::string(start) + " ply " + std::to_string(ply));
                if (::testing::Test::HasFailure()) return plies;
                Te moves[MAX_MOVES];
                const int n = position.GenMoves(mover, moves);
                if (n == 0) break;
                position.Move(mover, moves[random() % n]);
                mover ^= GOTE;
                ++plies;
            }
        }
    }
    return plies;
}

}  // namespace

TEST(MakeChecks, MatchesRefereeAndReferences) {
    std::vector<RefereePosition> positions = ReadReferee();
    ASSERT_GT(positions.size(), 250u);
    for (const RefereePosition& p : positions) {
        int side;
        Board board = FromSfen(p.sfen, &side);
        ExpectChecksComplete(board, side, p.sfen, p.checks);
    }
}

TEST(MakeChecks, AlongRandomGames) {
    // Problem-like starts with many pieces in hand, the attacker with and without a king.
    const char* const starts[] = {
        "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1",
        "4k4/9/9/9/9/9/9/9/9 b 2R2B4G4S4N4L18P 1",
        "3gkg3/9/4p4/9/9/9/9/9/4K4 b 2R2B2G4S4N4L17P 1",
        "7nl/5Psk1/5g1p1/7Np/9/9/9/9/9 b RBGSL2Prb2g2s2n2l12p 1",
        "l2g3nl/2s2k3/p1np1p1pp/1p2p1p2/9/2P1P1P2/PPN2P2P/1+r1G1S3/L3K3L w BGSNPbgsp 1",
        "9/9/9/9/4k4/9/9/9/9 w 2R2B4G4S4N4L18P 1",
    };
    const int plies = WalkRandomGames(starts, 20261222, 8, [](Board& board, int mover,
                                                               const std::string& label) {
        ExpectChecksComplete(board, mover, label);
    });
    EXPECT_GT(plies, 2000);
}

namespace {

struct Expected {
    const char* text;  // "from to promote unpromote" in hex squares, or "drop to kind"
};

std::vector<Te> ChecksOf(const char* sfen, uint8_t* seen = nullptr) {
    int side;
    Board board = FromSfen(sfen, &side);
    Te moves[MAX_MOVES];
    uint8_t flag = 0;
    int n = board.MakeChecks(side, moves, seen ? seen : &flag);
    return std::vector<Te>(moves, moves + n);
}

const Te* Find(const std::vector<Te>& moves, int from, int to, int promote) {
    for (const Te& te : moves)
        if (te.from() == from && te.to() == to && te.promote() == promote) return &te;
    return nullptr;
}

}  // namespace

TEST(MakeChecks, LanceCapturesInFrontOfTheKing) {
    struct Case {
        const char* sfen;
        int from, to;
        bool promotes, unpromoteMark, plain;
    };
    const Case cases[] = {
        // Gote king on 5a, gote gold on 5b, sente lance on 5i: rank 2 capture.
        {"4k4/4g4/9/9/9/9/9/9/4L4 b - 1", 0x59, 0x52, true, true, true},
        // King on 5b, gold on 5c: rank 3, promotion then plain non-promotion.
        {"9/4k4/4g4/9/9/9/9/9/4L4 b - 1", 0x59, 0x53, true, false, true},
        // King on 5d, gold on 5e: rank 5, plain non-promotion only.
        {"9/9/9/4k4/4g4/9/9/9/4L4 b - 1", 0x59, 0x55, false, false, true},
    };
    for (const Case& c : cases) {
        std::vector<Te> moves = ChecksOf(c.sfen);
        const Te* promoted = Find(moves, c.from, c.to, 1);
        const Te* plain = Find(moves, c.from, c.to, 0);
        EXPECT_EQ(promoted != nullptr, c.promotes) << c.sfen;
        ASSERT_EQ(plain != nullptr, c.plain) << c.sfen;
        EXPECT_EQ(plain->unpromote(), c.unpromoteMark ? 1 : 0) << c.sfen;
        if (promoted != nullptr) {
            EXPECT_LT(promoted, plain) << c.sfen;  // promotion first
        }
    }
}

TEST(MakeChecks, LanceBesideTheKingOnRankTwo) {
    // Gote king on 5b, sente lance on 4i with a clear file: promotions to 4b and 4c.
    std::vector<Te> moves = ChecksOf("9/4k4/9/9/9/9/9/9/5L3 b - 1");
    EXPECT_NE(Find(moves, 0x49, 0x42, 1), nullptr);
    EXPECT_NE(Find(moves, 0x49, 0x43, 1), nullptr);
    EXPECT_EQ(Find(moves, 0x49, 0x42, 0), nullptr);
}

TEST(MakeChecks, RookAndDragonNextToTheKing) {
    // An unpromoted rook outside the zone reaching a diagonal neighbour gives nothing; a dragon
    // does. King on 5e, rook/dragon on 4i (file 4 leads to 4f, a diagonal neighbour).
    std::vector<Te> rook = ChecksOf("9/9/9/9/4k4/9/9/9/5R3 b - 1");
    EXPECT_EQ(Find(rook, 0x49, 0x46, 0), nullptr);
    EXPECT_EQ(Find(rook, 0x49, 0x46, 1), nullptr);
    std::vector<Te> dragon = ChecksOf("9/9/9/9/4k4/9/9/9/5+R3 b - 1");
    EXPECT_NE(Find(dragon, 0x49, 0x46, 0), nullptr);
    // A rook line capture in the zone: promotion, then the non-promotion with its twin mark.
    std::vector<Te> capture = ChecksOf("4k4/9/4g4/9/9/9/9/9/4R4 b - 1");
    const Te* promoted = Find(capture, 0x59, 0x53, 1);
    const Te* plain = Find(capture, 0x59, 0x53, 0);
    ASSERT_NE(promoted, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->unpromote(), 1);
    EXPECT_EQ(promoted->unpromote(), 0);
}

TEST(MakeChecks, DropsNearTheEdgeAndPawnDropMate) {
    // No sente knight drop when the gote king is on rank 8 or 9.
    for (const char* sfen : {"9/9/9/9/9/9/9/4k4/9 b N 1", "9/9/9/9/9/9/9/9/4k4 b N 1"})
        EXPECT_TRUE(ChecksOf(sfen).empty()) << sfen;
    // No gote knight drop when the sente king is on rank 1 or 2.
    for (const char* sfen : {"4K4/9/9/9/9/9/9/9/9 w N 1", "9/4K4/9/9/9/9/9/9/9 w N 1"})
        EXPECT_TRUE(ChecksOf(sfen).empty()) << sfen;
    EXPECT_EQ(ChecksOf("9/9/9/9/9/9/4k4/9/9 b N 1").size(), 2u);  // on rank 7: both jumps

    // Pawn drop mate: king on 1a boxed by its own pieces, the pawn on 1b guarded by a gold on 2c.
    uint8_t seen = 0;
    std::vector<Te> mate = ChecksOf("7nk/7p1/7G1/9/9/9/9/9/9 b P 1", &seen);
    EXPECT_EQ(Find(mate, 0, 0x12, 0), nullptr);
    EXPECT_EQ(seen, 1);
    // The same pawn drop with the king's file holding a sente pawn: left out, flag untouched.
    seen = 0;
    std::vector<Te> twoPawns = ChecksOf("7nk/7p1/7G1/9/9/9/9/8P/9 b P 1", &seen);
    EXPECT_EQ(Find(twoPawns, 0, 0x12, 0), nullptr);
    EXPECT_EQ(seen, 0);
}

TEST(MakeChecks, NoKingOrAttackerInCheck) {
    uint8_t seen = 0;
    int side;
    Board noKing = FromSfen("9/9/9/9/9/9/9/9/4K4 b 2R2B4G4S4N4L18P 1", &side);
    Te moves[MAX_MOVES];
    EXPECT_EQ(noKing.MakeChecks(SENTE, moves, &seen), 0);
    EXPECT_EQ(seen, 0);

    // Sente king on 5i checked by a gote rook on 5a: of the evasions, only the rook drops on
    // 5b (blocking, and checking the gote king on 1b along rank b) check.
    Board inCheck = FromSfen("4r4/8k/9/9/9/9/9/9/4K4 b RP 1", &side);
    ASSERT_TRUE(inCheck.InCheck(SENTE));
    ExpectChecksComplete(inCheck, SENTE, "in check");
    int n = inCheck.MakeChecks(SENTE, moves, &seen);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(moves[0].value, Te(0x52, 0, 0, HI, 0).value);
    EXPECT_EQ(seen, 0);
}

TEST(MakeChecks, DiscoveredChecksAndTheFirstFormKept) {
    // A gold between the rook on 5i and the king on 5a: every move off the file checks by
    // discovery, none along it.
    std::vector<Te> blocker = ChecksOf("4k4/9/9/9/4G4/9/9/9/4R4 b - 1");
    int offFile = 0;
    for (const Te& te : blocker) {
        if (te.from() != 0x55) continue;
        EXPECT_NE(SquareFile(te.to()), 5);
        ++offFile;
    }
    EXPECT_EQ(offFile, 4);  // 6e, 4e, 6d, 4d

    // A pawn on 4c between the gote king on 5b and a sente bishop on 2e: its promotion to 4b
    // checks both ways and appears once; its non-promotion (discovered only) keeps the twin mark.
    std::vector<Te> pawn = ChecksOf("9/4k4/5P3/9/7B1/9/9/9/9 b - 1");
    int promoted = 0, plain = 0;
    for (const Te& te : pawn) {
        if (te.from() != 0x43 || te.to() != 0x42) continue;
        if (te.promote()) {
            ++promoted;
        } else {
            ++plain;
            EXPECT_EQ(te.unpromote(), 1);
        }
    }
    EXPECT_EQ(promoted, 1);
    EXPECT_EQ(plain, 1);
}

namespace {

// CheckLeavesKingMove against making each check: never an escape the king does not have; and
// KingFlightsAfterCheck never counts more squares than the king can step to, the checker's
// own square aside. Returns how many checks it saw through; *escapes counts the checks after
// which the king had a move.
int ExpectKingMoveClaimsHold(Board& board, int side, const std::string& label, int* escapes) {
    Te checks[MAX_MOVES], replies[MAX_MOVES];
    uint8_t seen = 0;
    const int n = board.MakeChecks(side, checks, &seen);
    if (board.KingSquare(side ^ GOTE) == 0) return 0;
    int squares[8];
    const int count = board.KingStepSquares(side, squares);
    int claimed = 0;
    for (int i = 0; i < n; ++i) {
        const bool claim = board.CheckLeavesKingMove(side, checks[i]);
        const int flights = board.KingFlightsAfterCheck(side, checks[i], squares, count);
        board.Move(side, checks[i]);
        const int king = board.KingSquare(side ^ GOTE);
        const int m = board.GenMoves(side ^ GOTE, replies);
        bool kingMoves = false;
        int steps = 0;
        for (int j = 0; j < m; ++j) {
            kingMoves |= replies[j].from() == king;
            steps += replies[j].from() == king && replies[j].to() != checks[i].to();
        }
        board.UndoMove(side, checks[i]);
        EXPECT_TRUE(!claim || kingMoves) << label << " check " << i;
        EXPECT_LE(flights, steps) << label << " check " << i;
        EXPECT_EQ(claim, flights > 0) << label << " check " << i;
        claimed += claim;
        *escapes += kingMoves;
    }
    return claimed;
}

}  // namespace

TEST(CheckLeavesKingMove, OnlyWhereTheKingHasAMove) {
    std::vector<RefereePosition> positions = ReadReferee();
    ASSERT_GT(positions.size(), 250u);
    int claimed = 0, escapes = 0;
    for (const RefereePosition& p : positions) {
        int side;
        Board board = FromSfen(p.sfen, &side);
        claimed += ExpectKingMoveClaimsHold(board, side, p.sfen, &escapes);
        if (HasFailure()) return;
    }
    // Along random games from problem-like starts, where checks with drops and discovered
    // lines abound.
    const char* const starts[] = {
        "4k4/9/9/9/9/9/9/9/9 b 2R2B4G4S4N4L18P 1",
        "7nl/5Psk1/5g1p1/7Np/9/9/9/9/9 b RBGSL2Prb2g2s2n2l12p 1",
        "l2g3nl/2s2k3/p1np1p1pp/1p2p1p2/9/2P1P1P2/PPN2P2P/1+r1G1S3/L3K3L w BGSNPbgsp 1",
    };
    WalkRandomGames(starts, 20261225, 16, [&](Board& board, int mover, const std::string& label) {
        claimed += ExpectKingMoveClaimsHold(board, mover, label, &escapes);
    });
    // It sees most escapes, or it saves nothing.
    EXPECT_GT(claimed, escapes / 2);
}
