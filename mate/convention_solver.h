// A solve under the composers' convention (-C): the plain first proof, then the shortest mate in
// which futile interpositions are not counted, and its line as composers read it.
#ifndef KAZANE_MATE_CONVENTION_SOLVER_H
#define KAZANE_MATE_CONVENTION_SOLVER_H

#include <cstdint>

#include "board/shogi.h"
#include "convention_search.h"
#include "mate_solver.h"

// The two searches a solve under the convention asks: the plain solver and the convention's.
struct ConventionSolver {
    MateSolver* plain;
    ConventionSearch* search;
};

struct ConventionOutcome {
    int result;           // TSUMI, FUTSUMI or 0 (undecided)
    MateStop stop;        // when result is 0: what ended the solve
    int length;           // plies of line[] under the convention, when result is TSUMI
    bool provenShortest;  // no shorter mate exists under the convention
    int plainFirstLength; // plies of the plain first proof's line
    int plainLength;      // plies of the shortest plain mate found (0: none looked for)
    bool plainExact;      // no shorter plain mate exists
    uint64_t nodes;       // the convention search's nodes
    uint64_t plainQuestions;  // questions the plain solver answered for it
    long elapsedMs;
    Te line[MATE_LINE_MAX];
};

// Solves the position with `side` (the attacker) to move: the plain first proof (into *plainOut,
// which also says why an undecided or disproved solve ended there; a position without a plain
// mate has none under the convention either), then mates under the convention within fewer
// plies, down from the proof, while the limits last; the line of the shortest found. The board
// is unchanged on return. Returns out->result.
int SolveConvention(ConventionSolver& solver, Board& board, int side, const MateLimits& limits,
                    MateOutcome* plainOut, ConventionOutcome* out);

// The questions within a solve started by SolveConvention, for the report of other mates. The
// board is unchanged on return.
//
// Whether the attacker mates under the convention within `bound` plies from the position on the
// board, the defender to move (in check): TSUMI with *length the plies of the shortest such mate
// (bounds below the first one found are searched down to none), FUTSUMI, or 0 when the limits
// ran out before any mate was found. *exact tells whether *length is proven shortest.
int ConventionShortestAfter(ConventionSolver& solver, Board& board, int attacker, int bound,
                            const MateLimits& limits, int* length, bool* exact);
// The line of a mate known to take exactly `plies` under the convention from the position on the
// board, attacker or defender to move, into line[0 .. plies - 1], read as SolveConvention reads
// its line. False when a step could not be decided within the limits or the length was not exact.
bool ConventionLineOfLength(ConventionSolver& solver, Board& board, int attacker,
                            bool attackerToMove, int plies, const MateLimits& limits, Te* line);

#endif  // KAZANE_MATE_CONVENTION_SOLVER_H
