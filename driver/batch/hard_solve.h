// The -D6 solver in the batch driver: its table, its solve with the checks of what it found, and
// its console lines.
#ifndef KAZANE_DRIVER_BATCH_HARD_SOLVE_H
#define KAZANE_DRIVER_BATCH_HARD_SOLVE_H

#include <cstdint>

#include "board/shogi.h"
#include "driver/solution/other_mates.h"
#include "mate/convention_solver.h"
#include "mate/mate_solver.h"

// What one -D6 solve leaves for the lines after the answer, the result log and the record.
struct HardReport {
    int result;                  // TSUMI only for a line that passed every check
    const MateOutcome* outcome;  // the solver's own outcome, valid until the next solve
    double secondsAfterProof;    // solver time after the first proof, left out of the log
    int64_t uncountedTicks;      // counter ticks of the -V walk and the -Y report, left out of
                                 // the solving time
    // -C: the outcome under the convention, whose line is the one shown; null without -C.
    const ConventionOutcome* convention;
    const Te* line;  // the line shown and recorded (length plies), when result is TSUMI
    int length;
    const OtherMatesReport* others;  // -Y: the other mates of the line, else null
};

// Allocates the table of -H MiB before any solving (with -C, a quarter of it goes to the
// convention's search); reports on standard error and gives false when the machine cannot give
// it.
bool PrepareHardSolver();

// Starts the -T threads of the solver, in the process that solves (a worker of -j starts its
// own: threads do not cross a fork). Reports on standard error and gives false when they
// cannot be had.
bool StartHardSolverThreads();

// Solves one orientation within the -s limit on the wall clock: the first proof, then (unless
// -F) the search for the shortest mate. Prints the solver's line (result, length, nodes,
// speed, table use); the mating line is replayed with the reference generators, and with -V
// the whole proof walked, each failure printed on a line of its own and turning the result
// into 0. Gives the result with *answer (the line's first move), the nodes of the first proof
// for the result log, and *report.
int SolveHard(Board& board, int side, Te* answer, uint64_t* nodes, HardReport* report);

// After a problem's solve has been timed: the table's upkeep that no solve should pay for.
void TidyHardSolver();

// In place of the other solvers' undecided line: what the -D6 solve was stopped by (the -s
// limit, the longest line it can hold, its working stack) or that its line failed a check.
void PrintHardUndecided(const HardReport& report);

// After the answer line of a mate: the length, whether it is proven shortest, and the line in
// ten-byte move texts mapped back from the orientation; with -Y the other mates after it.
void PrintHardLine(const HardReport& report, int orientation);

#endif  // KAZANE_DRIVER_BATCH_HARD_SOLVE_H
