// The hard-problem solver: a node-count signature, its table under pressure and across
// solves, repetitions, and its claims against the recorded solutions of real problems.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/shogi.h"
#include "mate/line_check.h"
#include "mate/mate.h"
#include "mate/mate_solver.h"
#include "mate/mate_table.h"
#include "positions.h"

namespace {

using Problem = TestPosition;

bool LoadMal(const std::string& relative, Problem* p) {
    *p = PositionFromMal(std::string(KAZANE_TEST_DATA) + "/" + relative);
    return p->ok;
}

Problem FromSfen(const char* sfen) {
    Problem p = PositionFromSfen(sfen);
    EXPECT_TRUE(p.ok) << sfen;
    return p;
}

MateSolver solver;
MateOutcome outcome;

int Solve(Problem& p, uint64_t nodes) {
    MateLimits limits;
    limits.maxNodes = nodes;
    limits.shortest = false;
    const Board before = p.board;
    SolveMate(solver, p.board, p.side, limits, nullptr, nullptr, &outcome);
    // Make and unmake may trade the numbers of two like pieces; the position is the same.
    EXPECT_EQ(memcmp(&before.ban, &p.board.ban, sizeof(before.ban)), 0);
    EXPECT_EQ(before.handS, p.board.handS);
    EXPECT_EQ(before.handG, p.board.handG);
    EXPECT_EQ(before.hashKey, p.board.hashKey);
    return outcome.result;
}

class MateSolver : public testing::Test {
  protected:
    static void SetUpTestSuite() { ASSERT_TRUE(MateSolverResize(solver, 64)); }
};

// Pinned node counts of the first proof on a fixed set: a change to the search shows here. A
// commit that changes them on purpose says so.
TEST_F(MateSolver, NodeCountSignature) {
    std::ifstream in(std::string(KAZANE_TEST_DATA) + "/mate/signature.tsv");
    ASSERT_TRUE(in) << "tests/data/mate/signature.tsv";
    std::string line;
    int checked = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string name;
        uint64_t nodes;
        int length;
        fields >> name >> length >> nodes;
        Problem p;
        ASSERT_TRUE(LoadMal(name, &p)) << name;
        EXPECT_EQ(Solve(p, 5000000), TSUMI) << name;
        EXPECT_EQ(outcome.firstProofNodes, nodes) << name;
        EXPECT_EQ(outcome.length, length) << name;
        ++checked;
    }
    EXPECT_GE(checked, 10);
}

// A table of one MiB holds 32,768 positions: this 25-ply classic stores several times as
// many, so the table must free entries again and again and still find the mate.
TEST_F(MateSolver, TinyTableFreesEntriesAndStillSolves) {
    ASSERT_TRUE(MateSolverResize(solver, 1));
    Problem p;
    ASSERT_TRUE(LoadMal("corpus/zukou/044.mal", &p));
    EXPECT_EQ(Solve(p, 20000000), TSUMI);
    EXPECT_GT(solver.table.Collections(), 0u);
    ASSERT_TRUE(MateSolverResize(solver, 64));
}

// Solves start from an empty table however many came before: a problem solved again, after
// others and after the generations have wrapped round, takes the same nodes.
TEST_F(MateSolver, EachSolveStartsFromAnEmptyTable) {
    Problem a, b;
    ASSERT_TRUE(LoadMal("corpus/ya5m_mate11/0004.mal", &a));
    ASSERT_TRUE(LoadMal("corpus/ya5m_mate09/0001.mal", &b));
    ASSERT_EQ(Solve(a, 1000000), TSUMI);
    const uint64_t first = outcome.firstProofNodes;
    for (int i = 0; i < 300; ++i) ASSERT_EQ(Solve(b, 1000000), TSUMI);
    EXPECT_EQ(Solve(a, 1000000), TSUMI);
    EXPECT_EQ(outcome.firstProofNodes, first);
    EXPECT_LT(solver.table.Hashfull(), 1000);
}

// The wipe that the table needs once in 255 solves is done between solves when asked for, so
// that no timed solve pays for it: with the table tidied before each solve, none starts with the
// generations spent, and what it finds is the same.
TEST_F(MateSolver, TidyBetweenSolvesKeepsTheWipeOutOfThem) {
    Problem p;
    ASSERT_TRUE(LoadMal("corpus/ya5m_mate09/0001.mal", &p));
    ASSERT_EQ(Solve(p, 1000000), TSUMI);
    const uint64_t nodes = outcome.firstProofNodes;
    bool wrapped = false;
    for (int i = 0; i < 300; ++i) {
        solver.table.Tidy();
        ASSERT_GT(solver.table.GenerationsLeft(), 0) << i;
        wrapped |= solver.table.GenerationsLeft() == 0xFF;  // wiped just now
        ASSERT_EQ(Solve(p, 1000000), TSUMI);
        ASSERT_EQ(outcome.firstProofNodes, nodes) << i;
    }
    EXPECT_TRUE(wrapped);
}

// A node limit holds for the whole solve, the search for the shortest mate included, to the
// nodes a last expansion counts.
TEST_F(MateSolver, NodeLimitHoldsForTheWholeSolve) {
    for (const char* name : {"corpus/ya5m_mate11/0004.mal", "corpus/zukou/033.mal"}) {
        for (uint64_t limit : {2000u, 20000u}) {
            Problem p;
            ASSERT_TRUE(LoadMal(name, &p)) << name;
            MateLimits limits;
            limits.maxNodes = limit;
            SolveMate(solver, p.board, p.side, limits, nullptr, nullptr, &outcome);
            EXPECT_LE(outcome.nodes, limit + MAX_MOVES) << name << " " << limit;
            EXPECT_LE(outcome.firstProofNodes, outcome.nodes) << name;
        }
    }
}

// The bounded questions: no mate within fewer plies than the shortest, one within it, and the
// line of that length replays to a mate with the reference generators.
TEST_F(MateSolver, MateWithinABoundAndItsLine) {
    Problem p;
    ASSERT_TRUE(LoadMal("corpus/ya5m_mate07/0001.mal", &p));
    MateSolverNewSolve(solver);
    MateLimits limits;
    limits.maxNodes = 1000000;
    int length = -1;
    EXPECT_EQ(MateWithin(solver, p.board, p.side, true, 5, limits, &length), FUTSUMI);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(MateWithin(solver, p.board, p.side, true, 7, limits, &length), TSUMI);
    EXPECT_EQ(length, 7);
    Te line[MATE_LINE_MAX];
    ASSERT_TRUE(MateLineOfLength(solver, p.board, p.side, 7, limits, line));
    EXPECT_TRUE(CheckMateLine(p.board, p.side, line, 7, nullptr, 0));
    EXPECT_FALSE(MateLineOfLength(solver, p.board, p.side, 9, limits, line));
}

// A lone rook checks forever and never mates: the repeated positions must read as no mate,
// and a perpetual check is never taken for one.
TEST_F(MateSolver, PerpetualCheckIsNoMate) {
    Problem p = FromSfen("4k4/9/9/9/9/9/9/9/4R4 b - 1");
    EXPECT_EQ(Solve(p, 2000000), FUTSUMI);
}

// A disproof that rests on a repetition is not reused where the repeated position is not on
// the path: these classics meet such entries under other lines and still find their mates.
TEST_F(MateSolver, RepetitionDisproofsStayOnTheirPath) {
    for (const char* name : {"corpus/zukou/033.mal"}) {
        Problem p;
        ASSERT_TRUE(LoadMal(name, &p)) << name;
        EXPECT_EQ(Solve(p, 5000000), TSUMI) << name;
        EXPECT_GT(solver.table.RepetitionStores(), 0u) << name;
        EXPECT_GT(solver.table.RepetitionMisses(), 0u) << name;
    }
}

TEST_F(MateSolver, RefusesATableTheMachineCannotGive) {
    EXPECT_FALSE(MateSolverResize(solver, size_t(1) << 40));  // a tebibyte of MiB
    EXPECT_TRUE(MateSolverResize(solver, 64));
}

}  // namespace
