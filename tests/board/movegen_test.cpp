// Legal move generation: counts against the referee, exact output order, promotion choices,
// pawn-drop rules, the trace lines and the evasion guard.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "position_helpers.h"

namespace {

using testpos::FromSfen;
using testpos::MoveNames;
using testpos::Position;
using Names = std::vector<std::string>;

Names Generate(const Board& b, int side) {
    Te moves[MAX_MOVES];
    int n = b.GenMoves(side, moves);
    return MoveNames(moves, n);
}

// Every move of every referee position: the count, no duplicate identity, the capture field,
// no move leaving the own king attacked, and the number of moves that give check.
TEST(GenMoves, MatchesRefereeCounts) {
    auto rows = testpos::ReadTsv(testpos::DataPath("referee/positions.tsv"));
    ASSERT_EQ(rows.size(), 300u);
    for (const auto& row : rows) {
        SCOPED_TRACE(row[0] + " " + row[1]);
        Position p = FromSfen(row[1]);
        ASSERT_TRUE(p.ok);
        Te moves[MAX_MOVES];
        int n = p.board.GenMoves(p.side, moves);
        EXPECT_EQ(n, std::stoi(row[2]));
        std::set<uint32_t> ids;
        int checks = 0;
        for (int i = 0; i < n; ++i) {
            Te m = moves[i];
            EXPECT_TRUE(ids.insert(m.Id()).second) << "duplicate " << testpos::MoveName(m);
            EXPECT_EQ(m.capture(), m.IsDrop() ? 0 : p.board.ban[m.to()]);
            EXPECT_EQ(m.value & 0xE8000000u, 0u);
            p.board.Move(p.side, m);
            EXPECT_FALSE(p.board.InCheck(p.side)) << testpos::MoveName(m);
            if (p.board.InCheck(p.side ^ GOTE)) ++checks;
            p.board.UndoMove(p.side, m);
        }
        EXPECT_EQ(checks, std::stoi(row[3]));
    }
}

// The published counts of two well-known positions at depth 1.
TEST(GenMoves, PublishedDepthOneCounts) {
    Position most = FromSfen("R8/2K1S1SSk/4B4/9/9/9/9/9/1L1L1L3 b RBGSNLP3g3n17p 1");
    ASSERT_TRUE(most.ok);
    EXPECT_EQ(Generate(most.board, most.side).size(), 593u);
    Position matsuri =
        FromSfen("l6nl/5+P1gk/2np1S3/p1p4Pp/3P2Sp1/1PPb2P1P/P5GS1/R8/LN4bKL w RGgsn5p 1");
    ASSERT_TRUE(matsuri.ok);
    EXPECT_EQ(Generate(matsuri.board, matsuri.side).size(), 207u);
}

struct OrderCase {
    const char* name;
    const char* sfen;
    Names expected;
};

// Whole outputs of small positions, in the generator's order.
TEST(GenMoves, OutputOrder) {
    const OrderCase cases[] = {
        // King first in neighbour order (+1, +17, -15, +16, -16, +15, -17, -1), then pieces by
        // number: the gold (number 7) before the pawn (23), whatever their squares.
        {"quiet",
         "9/9/9/9/4K4/9/P8/9/8G b - 1",
         {"5556", "5566", "5546", "5565", "5545", "5564", "5544", "5554", "1918", "1928", "1929",
          "9796"}},
        // Check along the file: capture of the checker, king moves, interpositions nearest the
        // king first (rays before steps on one square), then drops nearest first.
        {"file check",
         "4r4/9/9/1B7/9/9/9/3G5/4K4 b PS 1",
         {"8451+", "8451=", "5969", "5949", "5948", "6858", "8457", "6857",
          "P*58",  "S*58",  "P*57", "S*57", "P*56", "S*56", "P*55", "S*55",
          "P*54",  "S*54",  "P*53", "S*53", "P*52", "S*52"}},
        // Double check by rook and knight: king moves only; the gold could take the knight.
        {"double check", "4r4/9/9/9/9/9/5n3/5G3/4K4 b G 1", {"5969", "5949", "5968"}},
        // Adjacent unprotected rook: capture by the gold, then the king, which may take it too;
        // no interposition squares and so no drops.
        {"adjacent slider", "9/9/9/9/9/9/9/4r4/3GK4 b G 1", {"6958", "5949", "5958"}},
        // Gote in check from a sente lance: the same order with gote's directions.
        {"gote evasion",
         "4k4/9/9/9/9/9/9/9/4L4 w g 1",
         {"5162", "5142", "5161", "5141", "g*52", "g*53", "g*54", "g*55", "g*56", "g*57", "g*58"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Position p = FromSfen(c.sfen);
        ASSERT_TRUE(p.ok);
        EXPECT_EQ(Generate(p.board, p.side), c.expected);
    }
}

// Drops come last, grouped by kind from pawn to rook, each kind file by file and rank by rank,
// never on the ranks where the piece could not move again.
TEST(GenMoves, DropOrderAndRanks) {
    const char* sfens[] = {"4k4/9/9/9/9/9/9/9/4K4 b PLNSGBR 1",
                           "4k4/9/9/9/9/9/9/9/4K4 w plnsgbr 1"};
    for (const char* sfen : sfens) {
        SCOPED_TRACE(sfen);
        Position p = FromSfen(sfen);
        ASSERT_TRUE(p.ok);
        Te moves[MAX_MOVES];
        int n = p.board.GenMoves(p.side, moves);
        std::vector<Te> drops;
        for (int i = 0; i < n; ++i) {
            if (moves[i].IsDrop()) {
                drops.push_back(moves[i]);
            } else {
                EXPECT_TRUE(drops.empty()) << "board move after a drop";
            }
        }
        // 79 empty squares: 71 each for pawn and lance (no rank 1), 62 for the knight (no
        // ranks 1-2), 79 for each of the other four. The pawn in front of the king is no mate.
        EXPECT_EQ(drops.size(), 520u);
        for (size_t i = 1; i < drops.size(); ++i) {
            int k0 = drops[i - 1].piece() & 7, k1 = drops[i].piece() & 7;
            ASSERT_LE(k0, k1);
            if (k0 == k1) {
                ASSERT_LT(drops[i - 1].to(), drops[i].to());
            }
        }
        for (Te d : drops) {
            int rank = p.side == SENTE ? SquareRank(d.to()) : 10 - SquareRank(d.to());
            int kind = d.piece() & 7;
            EXPECT_EQ(d.piece() & GOTE, p.side);
            EXPECT_GT(rank, kind == KE ? 2 : kind <= KY ? 1 : 0);
        }
    }
}

struct PieceCase {
    const char* sfen;
    int from;
    Names expected;
};

// Promotion choices per kind, entering, inside and leaving the zone, for both sides.
TEST(GenPieceMoves, PromotionChoices) {
    const PieceCase cases[] = {
        {"9/9/4P4/9/9/9/9/9/9 b - 1", 0x53, {"5352+", "5352="}},
        {"9/4P4/9/9/9/9/9/9/9 b - 1", 0x52, {"5251+"}},
        {"9/9/9/4P4/9/9/9/9/9 b - 1", 0x54, {"5453+", "5453="}},
        {"9/9/9/9/4P4/9/9/9/9 b - 1", 0x55, {"5554"}},
        {"9/9/9/4L4/9/9/9/9/9 b - 1", 0x54, {"5453+", "5453", "5452+", "5452", "5451+"}},
        {"9/9/9/9/4N4/9/9/9/9 b - 1", 0x55, {"5543+", "5543", "5563+", "5563"}},
        {"9/9/9/4N4/9/9/9/9/9 b - 1", 0x54, {"5442+", "5462+"}},
        {"9/9/9/4S4/9/9/9/9/9 b - 1",
         0x54,
         {"5453+", "5453", "5443+", "5443", "5463+", "5463", "5445", "5465"}},
        {"9/9/4S4/9/9/9/9/9/9 b - 1",
         0x53,
         {"5352+", "5352", "5342+", "5342", "5362+", "5362", "5344+", "5344", "5364+", "5364"}},
        // A gold and a promoted piece never promote.
        {"9/9/4G4/9/9/9/9/9/9 b - 1", 0x53, {"5352", "5342", "5362", "5354", "5343", "5363"}},
        // Rook leaving the zone: every square may promote, the twin is marked.
        {"9/4R4/9/9/9/9/9/9/9 b - 1",
         0x52,
         {"5251+", "5251=", "5242+", "5242=", "5232+", "5232=", "5222+", "5222=",
          "5212+", "5212=", "5262+", "5262=", "5272+", "5272=", "5282+", "5282=",
          "5292+", "5292=", "5253+", "5253=", "5254+", "5254=", "5255+", "5255=",
          "5256+", "5256=", "5257+", "5257=", "5258+", "5258=", "5259+", "5259="}},
        // Bishop entering the zone, and capturing there; horse steps before its slides.
        {"9/9/2p6/9/4B4/9/9/9/9 b - 1",
         0x55,
         {"5544", "5533+", "5533=", "5522+", "5522=", "5511+", "5511=", "5564", "5573+",
          "5573=", "5546", "5537", "5528", "5519", "5566", "5577", "5588", "5599"}},
        {"9/9/9/9/9/9/9/9/8+B b - 1",
         0x19,
         {"1918", "1929", "1928", "1937", "1946", "1955", "1964", "1973", "1982", "1991"}},
        // Gote mirrors sente: zone ranks 7-9, last ranks 9 (pawn, lance) and 8-9 (knight).
        {"9/9/9/9/9/9/4p4/9/9 w - 1", 0x57, {"5758+", "5758="}},
        {"9/9/9/9/9/9/9/4p4/9 w - 1", 0x58, {"5859+"}},
        {"9/9/9/9/9/4l4/9/9/9 w - 1", 0x56, {"5657+", "5657", "5658+", "5658", "5659+"}},
        {"9/9/9/9/4n4/9/9/9/9 w - 1", 0x55, {"5547+", "5547", "5567+", "5567"}},
        {"9/9/9/9/9/4n4/9/9/9 w - 1", 0x56, {"5648+", "5668+"}},
        {"9/9/9/9/9/9/4s4/9/9 w - 1",
         0x57,
         {"5758+", "5758", "5748+", "5748", "5768+", "5768", "5746+", "5746", "5766+", "5766"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sfen);
        Position p = FromSfen(c.sfen);
        ASSERT_TRUE(p.ok);
        Te moves[MAX_MOVES];
        int n = 0;
        p.board.GenPieceMoves(p.side, &n, moves, c.from, 0);
        EXPECT_EQ(MoveNames(moves, n), c.expected);
    }
}

// Pins limit pieces to the pin line; excludeLine leaves one line out.
TEST(GenPieceMoves, PinsAndExcludedLine) {
    // Sente rook pinned on the file by a gote lance: it slides along the file only, up to and
    // including the pinner. The knight pinned on the diagonal by a bishop has no move.
    Position p = FromSfen("9/9/4l4/9/9/7b1/4R4/5N3/4K4 b - 1");
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.board.pin[0x57], 1);
    EXPECT_EQ(p.board.pin[0x48], 17);
    Te moves[MAX_MOVES];
    int n = 0;
    p.board.GenPieceMoves(SENTE, &n, moves, 0x57, 0);
    EXPECT_EQ(MoveNames(moves, n), (Names{"5756", "5755", "5754", "5753+", "5753=", "5758"}));
    n = 0;
    p.board.GenPieceMoves(SENTE, &n, moves, 0x48, 0);
    EXPECT_EQ(n, 0);

    // The same rook unpinned, the file left out: only the rank moves.
    Position q = FromSfen("9/9/9/9/9/9/4R4/9/9 b - 1");
    n = 0;
    q.board.GenPieceMoves(SENTE, &n, moves, 0x57, 16);
    EXPECT_EQ(MoveNames(moves, n), (Names{"5756", "5755", "5754", "5753+", "5753=", "5752+",
                                          "5752=", "5751+", "5751=", "5758", "5759"}));
    n = 0;
    q.board.GenPieceMoves(SENTE, &n, moves, 0x57, -1);
    EXPECT_EQ(MoveNames(moves, n),
              (Names{"5747", "5737", "5727", "5717", "5767", "5777", "5787", "5797"}));
    // A king handed to GenPieceMoves keeps the excluded line too.
    Position k = FromSfen("9/9/9/9/4K4/9/9/9/9 b - 1");
    n = 0;
    k.board.GenPieceMoves(SENTE, &n, moves, 0x55, 16);
    EXPECT_EQ(MoveNames(moves, n), (Names{"5556", "5566", "5546", "5564", "5544", "5554"}));
}

struct DropCase {
    const char* name;
    const char* sfen;
    int to;
    bool pawnDropMate;
    Names dropsTo;  // GenDropsTo(side to move, to)
};

// The pawn-drop rules, through GenDropsTo and IsPawnDropMate; GenMoves must agree.
TEST(GenDropsTo, PawnRules) {
    const DropCase cases[] = {
        // Gote king 5a boxed in by its lances and pawns, 5b guarded by the gold on 5c.
        {"mate by pawn drop", "3lkl3/3p1p3/4G4/9/9/9/9/9/9 b P 1", 0x52, true, {}},
        {"mate by pawn drop, other kinds stay",
         "3lkl3/3p1p3/4G4/9/9/9/9/9/9 b PS 1",
         0x52,
         true,
         {"S*52"}},
        // Unguarded pawn: the king takes it.
        {"king takes", "3lkl3/3p1p3/9/9/9/9/9/9/9 b P 1", 0x52, false, {"P*52"}},
        // A gote gold beside 5b takes the pawn.
        {"defender takes", "3lkl3/3g1p3/4G4/9/9/9/9/9/9 b P 1", 0x52, false, {"P*52"}},
        // The same gold pinned on the diagonal by the bishop on 9e cannot take on 5b.
        {"pinned defender", "3lkl3/3g1p3/4G4/9/B8/9/9/9/9 b P 1", 0x52, true, {}},
        // The gote gold on 5c is pinned along the file, and taking on 5b keeps it on that file,
        // so the drop is no mate. The knight on 6d guards 5b.
        {"pinned defender takes along its line",
         "3lkl3/3p1p3/4g4/3N5/9/9/9/9/4R4 b P 1",
         0x52,
         false,
         {"P*52"}},
        // The rook guards 5b and 4b along rank 2; the pawn on 5b cuts the ray, so the king
        // escapes to 4b: no mate.
        {"pawn shields the escape", "3lkl3/R8/9/9/9/9/9/9/9 b P 1", 0x52, false, {"P*52"}},
        // Same for gote dropping on 5h in front of the sente king.
        {"gote mate by pawn drop", "9/9/9/9/9/9/4g4/3P1P3/3LKL3 w p 1", 0x58, true, {}},
        {"gote king takes", "9/9/9/9/9/9/9/3P1P3/3LKL3 w p 1", 0x58, false, {"p*58"}},
        // A promoted pawn on the file does not stop a pawn drop, an unpromoted one does.
        {"own promoted pawn", "4k4/9/9/9/4+P4/9/9/9/4K4 b P 1", 0x53, false, {"P*53"}},
        {"own pawn", "4k4/9/9/9/4P4/9/9/9/4K4 b PG 1", 0x53, false, {"G*53"}},
        {"gote own pawn", "4k4/9/9/9/4p4/9/9/9/4K4 w pg 1", 0x57, false, {"g*57"}},
        // The first and last cells of a file count too.
        {"own pawn on rank 9", "4k4/9/9/9/9/9/9/9/P3K4 b PG 1", 0x93, false, {"G*93"}},
        {"gote own pawn on rank 1", "p3k4/9/9/9/9/9/9/9/4K4 w pg 1", 0x97, false, {"g*97"}},
        {"own pawn on rank 8 of another file", "4k4/9/9/9/9/9/9/1P7/4K4 b P 1", 0x93, false,
         {"P*93"}},
        // Last ranks: no pawn, lance or knight on rank 1, no knight on rank 2 (gote: 9 and 8).
        {"rank 1", "9/9/9/9/9/9/9/9/9 b PLNSGBR 1", 0x11, false, {"S*11", "G*11", "B*11", "R*11"}},
        {"rank 2",
         "9/9/9/9/9/9/9/9/9 b PLNSGBR 1",
         0x12,
         false,
         {"P*12", "L*12", "S*12", "G*12", "B*12", "R*12"}},
        {"rank 3",
         "9/9/9/9/9/9/9/9/9 b PLNSGBR 1",
         0x13,
         false,
         {"P*13", "L*13", "N*13", "S*13", "G*13", "B*13", "R*13"}},
        {"gote rank 9",
         "9/9/9/9/9/9/9/9/9 w plnsgbr 1",
         0x19,
         false,
         {"s*19", "g*19", "b*19", "r*19"}},
        {"gote rank 8",
         "9/9/9/9/9/9/9/9/9 w plnsgbr 1",
         0x18,
         false,
         {"p*18", "l*18", "s*18", "g*18", "b*18", "r*18"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Position p = FromSfen(c.sfen);
        ASSERT_TRUE(p.ok);
        EXPECT_EQ(p.board.IsPawnDropMate(p.side, c.to), c.pawnDropMate);
        Te moves[MAX_MOVES];
        int n = 0;
        p.board.GenDropsTo(p.side, &n, moves, c.to);
        EXPECT_EQ(MoveNames(moves, n), c.dropsTo);

        // GenMoves offers the pawn drop exactly when GenDropsTo does.
        Names all = Generate(p.board, p.side);
        char pawnDrop[8];
        snprintf(pawnDrop, sizeof pawnDrop, "%c*%02X", p.side == SENTE ? 'P' : 'p', c.to);
        bool inDropsTo = std::find(c.dropsTo.begin(), c.dropsTo.end(), pawnDrop) != c.dropsTo.end();
        bool inAll = std::find(all.begin(), all.end(), pawnDrop) != all.end();
        EXPECT_EQ(inAll, inDropsTo);

        // A mate by pawn drop is a real mate: after the drop the defender has no reply. The
        // converse holds whenever the pawn gives check.
        if (p.board.ban[c.to] == EMPTY && (p.board.Hand(p.side) & 0xFF) &&
            p.board.KingSquare(p.side ^ GOTE) == c.to + (p.side == SENTE ? -1 : 1)) {
            Te drop(uint32_t(c.to) | (uint32_t(p.side | FU) << 17));
            p.board.Move(p.side, drop);
            EXPECT_EQ(Generate(p.board, p.side ^ GOTE).empty(), c.pawnDropMate);
            p.board.UndoMove(p.side, drop);
        }
    }
}

// The two trace lines come once per process, at the first call that is not an evasion. Runs
// in a fresh process so that no earlier test has printed them.
TEST(GenMovesDeathTest, TraceLinesOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Position check = FromSfen("4r4/9/9/9/9/9/9/9/4K4 b - 1");
            Position quiet = FromSfen("8k/9/9/9/9/9/9/9/4K4 w - 1");
            Te moves[MAX_MOVES];
            testing::internal::CaptureStdout();
            check.board.GenMoves(SENTE, moves);  // evasions: no trace
            std::string afterEvasion = testing::internal::GetCapturedStdout();
            testing::internal::CaptureStdout();
            quiet.board.GenMoves(GOTE, moves);
            quiet.board.GenMoves(SENTE, moves);
            quiet.board.GenMoves(GOTE, moves);
            std::string later = testing::internal::GetCapturedStdout();
            const std::string expected = "knpos[1]=0x59, kind=0x8\nknpos[2]=0x11, kind=0x18\n";
            fprintf(stderr, "[%s][%s]", afterEvasion.c_str(), later.c_str());
            exit(afterEvasion.empty() && later == expected ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// A check word with bits outside the attack part is a programming error: the guard reports
// it and aborts.
TEST(GenMovesDeathTest, EvasionGuard) {
    Position p = FromSfen("4r4/9/9/9/9/9/9/9/4K4 b - 1");
    ASSERT_TRUE(p.ok);
    Te moves[MAX_MOVES];
    EXPECT_EXIT(p.board.GenEvasions(SENTE, moves, 0x10000 | 0x1000000),
                testing::KilledBySignal(SIGABRT),
                "^Assert:Shogi:1245:\\[\\(kiki & ~\\(KIKI_LONG_MASK \\| KIKI_SHORT_MASK\\)\\) == "
                "0\\]\n$");
}

}  // namespace
