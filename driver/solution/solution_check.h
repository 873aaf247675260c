// The checks of a -D6 mate before it is shown: the line replayed with the reference generators
// and, with -V, the whole proof walked again.
#ifndef KAZANE_DRIVER_SOLUTION_SOLUTION_CHECK_H
#define KAZANE_DRIVER_SOLUTION_SOLUTION_CHECK_H

#include <cstdint>

#include "board/shogi.h"
#include "mate/convention_solver.h"
#include "mate/mate_solver.h"

// Replays the mating line of outcome (a mate the solver found with side, the attacker, to move
// on board) with CheckMateLine and, with verify, walks its whole proof with VerifyProof within
// verifySeconds from the start of the walk, with the solver that found it. A failure is printed on a line of its own, and so
// is the size of a walked proof. True when the mate passed; *walkTicks gets the counter ticks
// of the walk (0 without one), which are no part of the solving time. The board is unchanged.
bool CheckSolution(MateSolver& solver, Board& board, int side, const MateOutcome& outcome,
                   bool verify, int verifySeconds, int64_t* walkTicks);

// Under the convention (-C): the line of convention replayed with ConventionLineFault (its end a
// mate once futile interpositions are not counted) and, with verify, the plain first proof in
// plain walked as CheckSolution walks it. The same lines on a failure, the same result.
bool CheckConventionSolution(MateSolver& solver, Board& board, int side,
                             const ConventionOutcome& convention, const MateOutcome& plain,
                             bool verify, int verifySeconds, int64_t* walkTicks);

#endif  // KAZANE_DRIVER_SOLUTION_SOLUTION_CHECK_H
