/*
 * Solves one orientation with a table-based mate search, checks the mate it finds, and prints what
 * came of it. PrepareHardSolver has to size the tables before SolveHard runs. SolveHard leaves its
 * results in variables shared by the whole file and hands out a HardReport that points into them,
 * so both the undecided message and the mating line must be printed before the next solve.
 */
#include "hard_solve.h"

#include <cstdio>

#include "base/clock.h"
#include "base/output.h"
#include "driver/options.h"
#include "driver/solution/solution_check.h"
#include "driver/solution/solution_line.h"
#include "mate/convention_search.h"
#include "mate/mate.h"
#include "mate/mate_table.h"

namespace {

// The driver's -D6 solver: its table of -H MiB, kept from problem to problem, and with -C the
// convention's search beside it.
MateSolver solver;
// These outlive SolveHard because the report holds pointers to them; each solve writes over them.
MateOutcome outcome;
ConventionSearch conventionSearch;
ConventionOutcome convention;
OtherMatesReport others;

// The share of -H that -C gives the convention's table.
constexpr long CONVENTION_TABLE_DIVISOR = 4;

const char* Verdict(int result) {
    return result == TSUMI ? "詰み" : result == FUTSUMI ? "不詰" : "不明";
}

}  // namespace

bool PrepareHardSolver() {
    long plainMebibytes = tableMebibytes;
    long conventionMebibytes = 0;
    if (conventionMode) {
        // With -H 256 the convention gets 64 MiB and the plain solver 192. With -H 1 the division
        // gives 0, and both shares are raised to 1 MiB.
        conventionMebibytes = tableMebibytes / CONVENTION_TABLE_DIVISOR;
        if (conventionMebibytes < 1) conventionMebibytes = 1;
        plainMebibytes = tableMebibytes - conventionMebibytes;
        if (plainMebibytes < 1) plainMebibytes = 1;
    }
    // The convention's table is asked for only under -C, and only once the plain one has been had.
    if (MateSolverResize(solver, size_t(plainMebibytes)) &&
        (!conventionMode || ConventionSearchResize(conventionSearch, size_t(conventionMebibytes))))
        return true;
    fprintf(stderr, "kazane: -H %ld: this machine cannot give a table of %ld MiB\n",
            tableMebibytes, tableMebibytes);
    return false;
}

bool StartHardSolverThreads() {
    if (threadCount <= 1 || MateSolverSetThreads(solver, threadCount)) return true;
    fprintf(stderr, "kazane: -T %d: the threads or their memory cannot be had\n", threadCount);
    return false;
}

// The "D6:" line is printed before the checks, so it can say 詰み for a solve that then returns 0.
int SolveHard(Board& board, int side, Te* answer, uint64_t* nodes, HardReport* report) {
    MateLimits limits;
    // A point on the clock, not a duration: 10 seconds from a reading of 5,000 is 15,000.
    limits.deadline = MilliClock() + long(timeBudgetSeconds) * 1000;
    limits.shortest = !firstProofOnly;
    int result;
    int length;
    if (conventionMode) {
        // The convention's search works with the plain solver, so this branch fills both outcomes:
        // the node counts below come from outcome, the length and line from convention.
        ConventionSolver composer{&solver, &conventionSearch};
        result = SolveConvention(composer, board, side, limits, &outcome, &convention);
        length = convention.length;
    } else {
        result = SolveMate(solver, board, side, limits, nullptr, nullptr, &outcome);
        length = outcome.length;
    }
    *report = {result, &outcome, 0.0, 0, conventionMode ? &convention : nullptr,
               conventionMode ? convention.line : outcome.line, length, nullptr};
    *nodes = outcome.firstProofNodes;
    const long elapsedMs = conventionMode ? convention.elapsedMs : outcome.elapsedMs;
    const double seconds = elapsedMs * 0.001;
    if (result == TSUMI)
        Print("D6: %s %d手, ", Verdict(result), length);
    else
        Print("D6: %s, ", Verdict(result));
    // A solve too short for the millisecond clock has 0 seconds and shows 0 nps rather than
    // dividing by zero.
    Print("nodes=%llu, %.0f nps, hashfull=%.1f%%, gc=%llu\n", (unsigned long long)outcome.nodes,
          seconds > 0 ? double(outcome.nodes) / seconds : 0.0, outcome.hashfullPermille / 10.0,
          (unsigned long long)solver.table.Collections());
    if (conventionMode) {
        Print("D6: 無駄合を数えない探索 %llu nodes, 通常の最初の証明 %d手",
              (unsigned long long)convention.nodes, convention.plainFirstLength);
        if (convention.plainLength > 0)
            Print(", 通常の最短 %d手%s", convention.plainLength,
                  convention.plainExact ? "" : " (最短か未確認)");
        Print("\n");
    }
    // What the guard against a search without progress did, where it had to.
    if (outcome.stuckChildren != 0 || outcome.widenings != 0)
        Print("D6: 進展のない探索: 子局面を閾値いっぱいで探し直した %llu 回, 閾値の幅を広げた %d 回\n",
              (unsigned long long)outcome.stuckChildren, outcome.widenings);
    // A proof at 1,200 ms in a solve of 5,000 ms leaves 3.8 seconds, which the caller takes off
    // the logged time.
    if (result == TSUMI && elapsedMs > outcome.firstProofMs)
        report->secondsAfterProof = (elapsedMs - outcome.firstProofMs) * 0.001;
    if (result != TSUMI) return result;

    const bool passed =
        conventionMode
            ? CheckConventionSolution(solver, board, side, convention, outcome, verifyProof,
                                      timeBudgetSeconds, &report->uncountedTicks)
            : CheckSolution(solver, board, side, outcome, verifyProof, timeBudgetSeconds,
                            &report->uncountedTicks);
    if (!passed) {
        // PrintHardLine goes by this field, so it must drop to 0 with the return value. The
        // outcome itself still says TSUMI, which is how PrintHardUndecided recognises a failed
        // check.
        report->result = 0;
        return 0;
    }
    *answer = report->line[0];
    if (otherMatesReport) {
        // A check of the work, not part of its solve: timed apart, with a -s limit of its own.
        const int64_t start = QueryCounter();
        MateLimits own;
        own.deadline = MilliClock() + long(timeBudgetSeconds) * 1000;
        ConventionSolver composer{&solver, &conventionSearch};
        FindOtherMates(solver, conventionMode ? &composer : nullptr, board, side, report->line,
                       report->length, own, &others);
        report->others = &others;
        // Added to the ticks of the check above, not put in their place; the caller subtracts the
        // sum from the solving time.
        report->uncountedTicks += QueryCounter() - start;
    }
    return TSUMI;
}

void TidyHardSolver() { solver.table.Tidy(); }

void PrintHardUndecided(const HardReport& report) {
    const MateOutcome& o = *report.outcome;
    // A solve whose mate was found and then failed a check, or under -C one whose line could
    // not be read in time.
    if (o.result == TSUMI && report.convention == nullptr) {
        Print("検査で不合格のため、詰みがあるか不明\n");
        return;
    }
    // Under -C the convention's own result decides: the plain search may hold a mate while the
    // convention's search merely ran out of time.
    if (report.convention != nullptr && report.convention->result == TSUMI) {
        Print("検査で不合格のため、詰みがあるか不明\n");
        return;
    }
    const MateStop stop = report.convention != nullptr ? report.convention->stop : o.stop;
    switch (stop) {
        case MateStop::kLength:
            Print("%d手を超える手順は読めず、詰みがあるか不明\n", MATE_LINE_MAX);
            break;
        case MateStop::kWorkspace:
            Print("探索の作業領域が尽き、詰みがあるか不明\n");
            break;
        // Every other stop is reported as the time limit.
        default:
            Print("%d秒以内に詰みがあるか不明\n", timeBudgetSeconds);
            break;
    }
}

void PrintHardLine(const HardReport& report, int orientation) {
    // The line pointer is set even for an undecided solve, so the result has to be tested before
    // anything is printed from it.
    if (report.result != TSUMI) return;
    if (report.convention != nullptr)
        PrintConventionLine(*report.convention, orientation);
    else
        PrintSolutionLine(*report.outcome, firstProofOnly, orientation);
    if (report.others != nullptr) PrintOtherMates(*report.others, orientation);
}
