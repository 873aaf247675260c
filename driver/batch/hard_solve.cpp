#include "hard_solve.h"

#include <cstdio>

#include "base/clock.h"
#include "base/output.h"
#include "driver/options.h"
#include "driver/solution/solution_check.h"
#include "driver/solution/solution_line.h"
#include "mate/mate.h"
#include "mate/mate_table.h"

namespace {

// The driver's -D6 solver: its table of -H MiB, kept from problem to problem.
MateSolver solver;
MateOutcome outcome;

}  // namespace

bool PrepareHardSolver() {
    if (MateSolverResize(solver, size_t(tableMebibytes))) return true;
    fprintf(stderr, "kazane: -H %ld: this machine cannot give a table of %ld MiB\n",
            tableMebibytes, tableMebibytes);
    return false;
}

bool StartHardSolverThreads() {
    if (threadCount <= 1 || MateSolverSetThreads(solver, threadCount)) return true;
    fprintf(stderr, "kazane: -T %d: the threads or their memory cannot be had\n", threadCount);
    return false;
}

int SolveHard(Board& board, int side, Te* answer, uint64_t* nodes, HardReport* report) {
    MateLimits limits;
    limits.deadline = MilliClock() + long(timeBudgetSeconds) * 1000;
    limits.shortest = !firstProofOnly;
    SolveMate(solver, board, side, limits, nullptr, nullptr, &outcome);
    *report = {outcome.result, &outcome, 0.0, 0};
    *nodes = outcome.firstProofNodes;
    const double seconds = outcome.elapsedMs * 0.001;
    const char* verdict = outcome.result == TSUMI     ? "詰み"
                          : outcome.result == FUTSUMI ? "不詰"
                                                      : "不明";
    if (outcome.result == TSUMI)
        Print("D6: %s %d手, ", verdict, outcome.length);
    else
        Print("D6: %s, ", verdict);
    Print("nodes=%llu, %.0f nps, hashfull=%.1f%%, gc=%llu\n", (unsigned long long)outcome.nodes,
          seconds > 0 ? double(outcome.nodes) / seconds : 0.0, outcome.hashfullPermille / 10.0,
          (unsigned long long)solver.table.Collections());
    // What the guard against a search without progress did, where it had to.
    if (outcome.stuckChildren != 0 || outcome.widenings != 0)
        Print("D6: 進展のない探索: 子局面を閾値いっぱいで探し直した %llu 回, 閾値の幅を広げた %d 回\n",
              (unsigned long long)outcome.stuckChildren, outcome.widenings);
    if (outcome.result == TSUMI && outcome.elapsedMs > outcome.firstProofMs)
        report->secondsAfterProof = (outcome.elapsedMs - outcome.firstProofMs) * 0.001;
    if (outcome.result != TSUMI) return outcome.result;

    if (!CheckSolution(solver, board, side, outcome, verifyProof, timeBudgetSeconds,
                       &report->uncountedTicks)) {
        report->result = 0;
        return 0;
    }
    *answer = outcome.line[0];
    return TSUMI;
}

void TidyHardSolver() { solver.table.Tidy(); }

void PrintHardUndecided(const HardReport& report) {
    const MateOutcome& o = *report.outcome;
    if (o.result == TSUMI) {
        Print("検査で不合格のため、詰みがあるか不明\n");
        return;
    }
    switch (o.stop) {
        case MateStop::kLength:
            Print("%d手を超える手順は読めず、詰みがあるか不明\n", MATE_LINE_MAX);
            break;
        case MateStop::kWorkspace:
            Print("探索の作業領域が尽き、詰みがあるか不明\n");
            break;
        default:
            Print("%d秒以内に詰みがあるか不明\n", timeBudgetSeconds);
            break;
    }
}

void PrintHardLine(const HardReport& report, int orientation) {
    if (report.result == TSUMI) PrintSolutionLine(*report.outcome, firstProofOnly, orientation);
}
