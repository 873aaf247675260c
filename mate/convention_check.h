// The check of a line under the composers' convention before it is shown: the moves replayed
// with the slow reference generators as mate/line_check replays a plain mating line, and the end
// a mate once futile interpositions are not counted, each futility shown by a capture.
#ifndef KAZANE_MATE_CONVENTION_CHECK_H
#define KAZANE_MATE_CONVENTION_CHECK_H

#include <cstddef>

#include "board/shogi.h"

// Whether the defender, to move on `position`, is mated under the convention with no plies left:
// in check, and every legal reply (GenMoves) an interposition that a check capturing it
// (MakeChecks_copy) answers with the defender, the piece handed back, mated in the same way. A
// plain mate is one. `position` is never changed.
bool MatedUnderConvention(const Board& position, int attacker);

// As MateLineFault (mate/line_check.h), but the line's end need only be a mate under the
// convention (MatedUnderConvention). Gives 0 when the line holds, otherwise the 1-based ply of
// the move that fails, or length + 1 when its end is no mate, with the reason in why.
int ConventionLineFault(const Board& start, int attacker, const Te* line, int length, char* why,
                        size_t whySize);

#endif  // KAZANE_MATE_CONVENTION_CHECK_H
