// The line of a -D6 mate on the console, after its answer.
#ifndef KAZANE_DRIVER_SOLUTION_SOLUTION_LINE_H
#define KAZANE_DRIVER_SOLUTION_SOLUTION_LINE_H

#include "mate/convention_solver.h"
#include "mate/mate_solver.h"

// "D6: 手数 <n> (<note>), 手順" and the moves of the mate in outcome as ten-byte move texts,
// mapped back from the orientation. The note says whether the length is proven shortest;
// firstProofOnly (-F) names what an unproven one is.
void PrintSolutionLine(const MateOutcome& outcome, bool firstProofOnly, int orientation);

// The same for a mate under the convention (-C), its note saying so.
void PrintConventionLine(const ConventionOutcome& outcome, int orientation);

// The moves of a line as ten-byte move texts, each after a blank, mapped back from the
// orientation; no line end.
void PrintMoveTexts(const Te* line, int length, int orientation);

#endif  // KAZANE_DRIVER_SOLUTION_SOLUTION_LINE_H
