// The check of a mating line before it is shown: replayed with the slow reference generators,
// so a fault of the fast generators or of a solver cannot pass a wrong line off as a mate.
#ifndef KAZANE_MATE_LINE_CHECK_H
#define KAZANE_MATE_LINE_CHECK_H

#include <cstddef>

#include "board/shogi.h"

// Room for any reason CheckMateLine gives.
constexpr size_t LINE_CHECK_WHY_SIZE = 128;

// Replays `line` (length moves, attacker first) on a copy of `start`, where `attacker` (0 or
// 16) is to move. True when the length is odd, every attacker move is among the legal checks
// of MakeChecks_copy (every legal move made and tested, so a pawn-drop mate is never one),
// every defender move is among the defender's legal moves from GenMoves, and after the last
// move the defender is in check with no legal move. Moves are matched by identity; capture
// and unpromote bits of the line are not trusted. Otherwise false, with the reason (cut to
// whySize) in why unless why is null. `start` is never changed.
bool CheckMateLine(const Board& start, int attacker, const Te* line, int length, char* why,
                   size_t whySize);

#endif  // KAZANE_MATE_LINE_CHECK_H
