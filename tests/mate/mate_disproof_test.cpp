// The hard-problem solver on positions without a mate: corpus problems changed by one piece,
// each proved to hold no mate by the other solvers (tests/data/nonmate/derived.sfen, made by
// bench/derive_nonmates.py and bench/confirm_nonmates.sh), and classics whose recorded line
// fails under plain rules.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "board/shogi.h"
#include "mate/mate.h"
#include "mate/mate_solver.h"
#include "positions.h"

namespace {

MateSolver solver, threadedSolver;
MateOutcome outcome;

int FirstProof(MateSolver& s, TestPosition& p, uint64_t nodes) {
    MateLimits limits;
    limits.maxNodes = nodes;
    limits.shortest = false;
    SolveMate(s, p.board, p.side, limits, nullptr, nullptr, &outcome);
    return outcome.result;
}
int FirstProof(TestPosition& p, uint64_t nodes) { return FirstProof(solver, p, nodes); }

class MateDisproof : public testing::Test {
  protected:
    static void SetUpTestSuite() { ASSERT_TRUE(MateSolverResize(solver, 64)); }
};

// Solves every position of derived.sfen on `solver` within `nodes`: never a mate claimed, and
// most proved to hold none. Returns how many were proved.
int ExpectDerivedNeverMate(MateSolver& s, uint64_t nodes, int* positions) {
    std::ifstream in(std::string(KAZANE_TEST_DATA) + "/nonmate/derived.sfen");
    EXPECT_TRUE(in) << "tests/data/nonmate/derived.sfen";
    std::string line, source;
    int proved = 0;
    *positions = 0;
    while (std::getline(in, line)) {
        if (line.rfind("# ", 0) == 0) source = line.substr(2);
        if (line.rfind("sfen ", 0) != 0) continue;
        TestPosition p = PositionFromSfen(line.substr(5));
        EXPECT_TRUE(p.ok) << line;
        if (!p.ok) continue;
        const int result = FirstProof(s, p, nodes);
        EXPECT_NE(result, TSUMI) << source;
        ++*positions;
        if (result == FUTSUMI) ++proved;
    }
    return proved;
}

// No mate is ever claimed on them, and most are proved to hold none on a small budget: a search
// that spins on such subtrees decides few of them.
TEST_F(MateDisproof, DerivedPositionsAreProvedToHoldNoMate) {
    int positions = 0;
    const int proved = ExpectDerivedNeverMate(solver, 20000, &positions);
    EXPECT_GE(positions, 300);
    EXPECT_GE(proved * 100, positions * 75) << proved << " of " << positions;
}

// On several threads over one table (KAZANE_TEST_THREADS, 4 by default), with the budget
// shared out among them: never a mate claimed, whichever thread decides.
TEST_F(MateDisproof, DerivedPositionsOnThreadsAreNeverCalledMate) {
    const char* threads = getenv("KAZANE_TEST_THREADS");
    ASSERT_TRUE(MateSolverReady(threadedSolver) || MateSolverResize(threadedSolver, 64));
    ASSERT_TRUE(MateSolverSetThreads(threadedSolver, threads != nullptr ? atoi(threads) : 4));
    int positions = 0;
    const int proved = ExpectDerivedNeverMate(threadedSolver, 80000, &positions);
    printf("[ threads  ] %d of %d derived positions proved to hold no mate\n", proved, positions);
    EXPECT_GE(proved * 100, positions * 75) << proved << " of " << positions;
}

// Deep lines of checks make the proof numbers saturate; the search must go on under them
// rather than hand the same child a threshold it already meets. Each of these stalled for good.
TEST_F(MateDisproof, SaturatedProofNumbersDoNotStall) {
    struct Case {
        const char* what;
        const char* position;  // an SFEN, or a problem file under tests/data
        uint64_t nodes;
    } cases[] = {
        {"zukou 063 without the dragon on 8d",
         "9/2n6/4R4/9/9/Blp+b5/2G6/k+s2s4/1+p7 b 2G2Sg3n3l16p 1", 100000},
        {"musou 037", "hard/musou-037.mal", 3000000},
    };
    for (const Case& c : cases) {
        const std::string text = c.position;
        TestPosition p = text.find(".mal") != std::string::npos
                             ? PositionFromMal(std::string(KAZANE_TEST_DATA) + "/" + text)
                             : PositionFromSfen(text);
        ASSERT_TRUE(p.ok) << c.what;
        EXPECT_EQ(FirstProof(p, c.nodes), FUTSUMI) << c.what;
    }
}

}  // namespace
