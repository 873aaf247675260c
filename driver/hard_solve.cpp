/*
 * Runs the mate solver on one orientation up to a deadline and prints its outcome.
 * PrepareHardSolver comes first, since it sizes the table.
 */
#include "hard_solve.h"

#include <cstdio>

#include "mate/mate.h"
#include "mate/mate_solver.h"
#include "mate/mate_table.h"
#include "options.h"
#include "output.h"
#include "platform.h"

bool PrepareHardSolver() {
    if (MateTableResize(size_t(tableMebibytes))) return true;
    fprintf(stderr, "kazane: -H %ld: this machine cannot give a table of %ld MiB\n",
            tableMebibytes, tableMebibytes);
    return false;
}

int SolveHard(Board& board, int side, Te* answer, uint64_t* nodes) {
    MateLimits limits;
    // The deadline is a point on MilliClock, not a duration: a budget of 5 s gives now + 5000.
    limits.deadline = MilliClock() + long(timeBudgetSeconds) * 1000;
    limits.shortest = false;
    // Static, so calls share one outcome and must not run in two threads at once.
    static MateOutcome outcome;
    SolveMate(board, side, limits, nullptr, nullptr, &outcome);
    *nodes = outcome.nodes;
    // Without a mate *answer keeps what the caller put there.
    if (outcome.result == TSUMI) *answer = outcome.line[0];
    const double seconds = outcome.elapsedMs * 0.001;
    const char* verdict = outcome.result == TSUMI     ? "詰み"
                          : outcome.result == FUTSUMI ? "不詰"
                                                      : "不明";
    if (outcome.result == TSUMI)
        Print("D6: %s %d手, ", verdict, outcome.length);
    else
        Print("D6: %s, ", verdict);
    // 2000000 nodes in 500 ms print as 4000000 nps, and 125 permille as 12.5%.
    Print("nodes=%llu, %.0f nps, hashfull=%.1f%%, gc=%llu\n", (unsigned long long)outcome.nodes,
          seconds > 0 ? double(outcome.nodes) / seconds : 0.0, outcome.hashfullPermille / 10.0,
          (unsigned long long)MateTableCollections());
    return outcome.result;
}
