// The df-pn mate search's process-wide state: its move stack and the per-solve flag.
#ifndef KAZANE_MATE_DFPN_H
#define KAZANE_MATE_DFPN_H

#include <cstdint>

#include "board/shogi.h"

constexpr int DFPN_MAX_PLY = 768;
constexpr int DFPN_STACK_SIZE = 157200;

// Every node's move list lives here, a child's right after its parent's.
extern Te dfpnMoveStack[DFPN_STACK_SIZE];
// How much of the stack a solve may use. A node whose list might not fit is treated as beyond
// the ply limit, so nothing is ever written past the end; tests lower this to reach that case.
extern int dfpnStackLimit;

// Set by the check generator when it leaves out a mate by pawn drop; from then on the
// attacker also tries the non-promoting twins of moves that could promote.
extern uint8_t pawnDropMateSeen;

#endif  // KAZANE_MATE_DFPN_H
