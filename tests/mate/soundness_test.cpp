// Soundness of the mate solvers against the exhaustive reference: positions it proved to
// have no mate must never be called mate, and positions it proved mate must never be called
// no mate. Budgets are small, so an undecided answer is allowed; a wrong one never is. Each
// solver must still decide most of them: one that decides nothing is never wrong either.
// The data: tests/data/nonmate (written by NonmateData.DISABLED_Regenerate).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/shogi.h"
#include "exhaustive_mate.h"
#include "mate/counters.h"
#include "mate/dfpn.h"
#include "mate/dfpn_hash.h"
#include "mate/id.h"
#include "mate/mate.h"
#include "mate/mate_solver.h"
#include "positions.h"

namespace {

using Position = TestPosition;  // side: the attacker, to move

// One solver as the driver runs it: fresh tables and counters, its console lines captured.
// Returns TSUMI, FUTSUMI or 0 (undecided).
int SolveDfpn(Position& p, Te* answer) {
    ClearHashDFPN();
    ZeroCounters();
    int restNodes = 20000;
    testing::internal::CaptureStdout();
    const int r = p.board.MateDFPN(p.side, DFPN_MAX_PLY, answer, &restNodes);
    testing::internal::GetCapturedStdout();
    return r;
}

int SolveId(Position& p, Te* answer) {
    ClearHashID();
    ZeroCounters();
    testing::internal::CaptureStdout();
    // Depth and time bounds only make it give up sooner; neither may turn an answer wrong.
    const int r = p.board.MateID(p.side, 11, answer, 2000);
    testing::internal::GetCapturedStdout();
    return r;
}

// The hard-problem solver with its shortest-mate search: no repetition, bound or table rule
// may turn a non-mate into a mate or the reverse, and a mate's length must be the exact one.
// The same on several threads over one table (KAZANE_TEST_THREADS of them, 4 by default):
// the answer may differ from run to run, a wrong one never.
MateOutcome hardOutcome;
int SolveHardOn(MateSolver& solver, int threads, Position& p, Te* answer) {
    if (!MateSolverReady(solver) &&
        (!MateSolverResize(solver, 32) || !MateSolverSetThreads(solver, threads)))
        return 0;
    MateLimits limits;
    limits.maxNodes = 200000;
    SolveMate(solver, p.board, p.side, limits, nullptr, nullptr, &hardOutcome);
    if (hardOutcome.result == TSUMI) *answer = hardOutcome.line[0];
    return hardOutcome.result;
}
MateSolver hardSolver, threadedSolver;
int SolveHard(Position& p, Te* answer) { return SolveHardOn(hardSolver, 1, p, answer); }
int SolveHardOnThreads(Position& p, Te* answer) {
    const char* threads = getenv("KAZANE_TEST_THREADS");
    return SolveHardOn(threadedSolver, threads != nullptr ? atoi(threads) : 4, p, answer);
}

// Every solver under test; another one is one more function and one more row. The shares it
// must decide within its budget are what it decides today less about a tenth (df-pn disproves
// 148 of the 166 non-mates, ID 51, -D6 all; each proves all 300 mates), so that a change that
// costs a solver more than that is seen.
struct Solver {
    const char* name;
    int (*solve)(Position&, Te* answer);
    int minDisprovedPercent;  // of the non-mates
    int minProvedPercent;     // of the mates
};
const Solver kSolvers[] = {
    {"df-pn", SolveDfpn, 80, 90},
    {"ID", SolveId, 27, 90},
    {"-D6", SolveHard, 90, 90},
    {"-D6 on threads", SolveHardOnThreads, 90, 90},
};

// At least `percent` of `total`, rounded up.
size_t Share(int percent, size_t total) {
    return (size_t(percent) * total + 99) / 100;
}

struct Row {
    std::string source, change, sfen;
    int plies;  // mates.tsv only
};

std::vector<Row> LoadRows(const std::string& file, bool withPlies) {
    std::vector<Row> rows;
    std::ifstream in(std::string(KAZANE_TEST_DATA) + "/nonmate/" + file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        Row r;
        std::string plies;
        std::getline(fields, r.source, '\t');
        std::getline(fields, r.change, '\t');
        std::getline(fields, r.sfen, '\t');
        std::getline(fields, plies, '\t');
        r.plies = withPlies ? std::stoi(plies) : -1;
        rows.push_back(r);
    }
    return rows;
}

bool FromSfen(const std::string& sfen, Position* p) {
    *p = PositionFromSfen(sfen);
    return p->ok;
}

// The named first move must at least be a legal check of the position.
bool IsCheck(const Position& p, Te move) {
    Te checks[MAX_MOVES];
    const int n = p.board.MakeChecks_copy(p.side, checks);
    for (int i = 0; i < n; ++i)
        if (checks[i].SameMove(move)) return true;
    return false;
}

}  // namespace

TEST(Soundness, NoMateIsNeverCalledMate) {
    const std::vector<Row> rows = LoadRows("positions.tsv", false);
    ASSERT_GE(rows.size(), 50u);
    for (const Solver& solver : kSolvers) {
        int disproved = 0;
        for (const Row& row : rows) {
            Position p;
            ASSERT_TRUE(FromSfen(row.sfen, &p)) << row.sfen;
            Te answer(0);
            const int r = solver.solve(p, &answer);
            EXPECT_NE(r, TSUMI) << solver.name << " calls mate: " << row.source << " ("
                                << row.change << ") " << row.sfen;
            disproved += r == FUTSUMI;
        }
        printf("[ sound    ] %s: %d of %zu non-mates disproved, none called mate\n", solver.name,
               disproved, rows.size());
        EXPECT_GE(size_t(disproved), Share(solver.minDisprovedPercent, rows.size()))
            << solver.name << " disproves too few of the non-mates";
    }
}

TEST(Soundness, MateIsNeverCalledNoMate) {
    const std::vector<Row> rows = LoadRows("mates.tsv", true);
    ASSERT_GE(rows.size(), 50u);
    for (const Solver& solver : kSolvers) {
        int proved = 0;
        for (const Row& row : rows) {
            Position p;
            ASSERT_TRUE(FromSfen(row.sfen, &p)) << row.sfen;
            Te answer(0);
            const int r = solver.solve(p, &answer);
            EXPECT_NE(r, FUTSUMI) << solver.name << " calls no mate (mate in " << row.plies
                                  << "): " << row.source << " (" << row.change << ") " << row.sfen;
            if (r == TSUMI) {
                ++proved;
                EXPECT_TRUE(IsCheck(p, answer)) << solver.name << " names no check: " << row.sfen;
                // The reference's length is exact: a length called shortest must be it.
                const bool hard = solver.solve == SolveHard || solver.solve == SolveHardOnThreads;
                if (hard && hardOutcome.provenShortest) {
                    EXPECT_EQ(hardOutcome.length, row.plies) << "-D6 shortest: " << row.sfen;
                }
            }
        }
        printf("[ sound    ] %s: %d of %zu mates proved, none called no mate\n", solver.name,
               proved, rows.size());
        EXPECT_GE(size_t(proved), Share(solver.minProvedPercent, rows.size()))
            << solver.name << " proves too few of the mates";
    }
}

// The data itself: the reference gives the stored values again (a few rows, as it is slow).
TEST(Soundness, DataAgreesWithTheReference) {
    const std::vector<Row> non = LoadRows("positions.tsv", false);
    const std::vector<Row> mates = LoadRows("mates.tsv", true);
    for (size_t i = 0; i < non.size(); i += 10) {
        Position p;
        ASSERT_TRUE(FromSfen(non[i].sfen, &p));
        const OracleResult r = ExhaustiveMate(p.board, p.side, 300000);
        EXPECT_EQ(r.outcome, OracleOutcome::kNoMate) << non[i].sfen;
    }
    for (size_t i = 0; i < mates.size(); i += 10) {
        Position p;
        ASSERT_TRUE(FromSfen(mates[i].sfen, &p));
        const OracleResult r = ExhaustiveMate(p.board, p.side, 300000, mates[i].plies);
        EXPECT_EQ(r.outcome, OracleOutcome::kMate) << mates[i].sfen;
        EXPECT_EQ(r.plies, mates[i].plies) << mates[i].sfen;
    }
}
