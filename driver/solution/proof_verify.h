// -V: the whole proof of a -D6 mate walked again with the slow reference generators, so that a
// fault of the solver's fast generators or of its table cannot pass off a wrong mate.
#ifndef KAZANE_DRIVER_SOLUTION_PROOF_VERIFY_H
#define KAZANE_DRIVER_SOLUTION_PROOF_VERIFY_H

#include <cstddef>
#include <cstdint>

#include "board/shogi.h"
#include "mate/mate_solver.h"

// Room for any reason VerifyProof gives.
constexpr size_t PROOF_WHY_SIZE = 160;
// Nodes one re-solve of an attacker position may spend before the check gives up on it.
constexpr uint64_t PROOF_RESOLVE_NODES = 2000000;

// The proof's distinct positions: attacker to move, and defender to move (mates included).
struct ProofSize {
    uint64_t attackerNodes;
    uint64_t defenderNodes;
};

// Walks the proof that the attacker (0 or 16, to move on board) mates: at an attacker node
// the move must be among MakeChecks_copy's legal checks; at a defender node every reply of
// GenMoves is followed, and a node without reply must be in check (a mate). Along `line`
// (length plies from the root, attacker first) the attacker plays the line's move; off it,
// the move SolveMate's table holds, which is the proof of the solve just made. A position the
// table has lost, or that comes up again on its own path, is solved again by SolveMate (first
// proof only, at most PROOF_RESOLVE_NODES nodes) and the walk goes on in the new table. The
// table only proposes moves: each is checked as above. A position verified once is not walked
// again. False, with the reason in why (cut to whySize), when a move fails, a position cannot
// be proved again, the proof is deeper than a mating line can be, or MilliClock() reaches
// deadline (> 0). The board is unchanged on return.
// `solver` is the one that made the solve, and solves again where needed.
bool VerifyProof(MateSolver& solver, Board& board, int attacker, const Te* line, int length,
                 long deadline, ProofSize* size, char* why, size_t whySize);

#endif  // KAZANE_DRIVER_SOLUTION_PROOF_VERIFY_H
