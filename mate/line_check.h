// The check of a mating line before it is shown: replayed with the slow reference generators,
// so a fault of the fast generators or of a solver cannot pass a wrong line off as a mate.
#ifndef KAZANE_MATE_LINE_CHECK_H
#define KAZANE_MATE_LINE_CHECK_H

#include <cstddef>

#include "board/shogi.h"

// Room for any reason CheckMateLine gives.
constexpr size_t LINE_CHECK_WHY_SIZE = 128;

// Replays `line` (length moves, attacker first) on a copy of `start`, where `attacker` (0 or
// 16) is to move. The line holds when the length is odd, every attacker move is among the legal
// checks of MakeChecks_copy (every legal move made and tested, so a pawn-drop mate is never
// one), every defender move is among the defender's legal moves from GenMoves, and after the
// last move the defender is in check with no legal move. Moves are matched by identity; capture
// and unpromote bits of the line are not trusted. Gives 0 when the line holds; otherwise the
// 1-based ply of the move that fails, or length + 1 when the line's end is no mate (a line of
// even length among them), or 1 when nothing can be replayed (a bad attacker value, no line,
// a start without a defending king or with it in check). The reason goes into why (cut to
// whySize) unless why is null. `start` is never changed.
int MateLineFault(const Board& start, int attacker, const Te* line, int length, char* why,
                  size_t whySize);

// Whether the line holds, as MateLineFault tells.
bool CheckMateLine(const Board& start, int attacker, const Te* line, int length, char* why,
                   size_t whySize);

#endif  // KAZANE_MATE_LINE_CHECK_H
