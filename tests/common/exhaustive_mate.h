// Test reference: the exact mate value of a small position, from its whole game graph.
//
// Tsume rules: the attacker (to move at the root) must check with every move, the defender
// may make any legal move; the defender, in check with no legal move, is mated; an attacker
// without a check has lost; a line that goes on forever (perpetual check) is no mate. A pawn
// drop that mates is not a legal move.
//
// The graph is built breadth first with the slow reference generators (MakeChecks_copy for
// the attacker, GenMoves for the defender, both listing every non-promotion as well), each
// node rebuilt from its cells and hands, so no incremental state is carried between nodes.
// Positions are told apart by cells, both hands and the side to move (the Board key only
// selects the bucket, so a key collision cannot merge two positions). Values come from a
// retrograde pass: a mated defender node is 0, an attacker node is 1 + the least won child,
// a defender node 1 + the greatest child once every child is won. The least fixpoint leaves
// every cycle unwon, which is exactly "no mate".
#ifndef KAZANE_TESTS_COMMON_EXHAUSTIVE_MATE_H
#define KAZANE_TESTS_COMMON_EXHAUSTIVE_MATE_H

#include <vector>

#include "board/shogi.h"

enum class OracleOutcome {
    kMate,     // mate; `plies` is the exact minimax length
    kNoMate,   // the whole graph was built and the root is not won
    kUnknown,  // the graph was cut (node limit or ply bound) before the answer was certain
};

struct OracleResult {
    OracleOutcome outcome = OracleOutcome::kUnknown;
    // kMate: plies of the shortest mate, attacker choosing fewest, defender most (a mate in
    // one is 1). Otherwise -1.
    int plies = -1;
    // kMate: every first move that mates in exactly `plies`, in generator order.
    std::vector<Te> shortestFirstMoves;
    // Positions in the graph (expanded or left at its edge).
    int nodes = 0;
    // Edges of the graph (moves of expanded nodes).
    long long edges = 0;
    // Whatever the outcome: no mate of this many plies or fewer exists (-1: nothing proved;
    // INT_MAX after kNoMate, plies - 1 after kMate).
    int noMateWithin = -1;
    // A mate of at most this many plies is proved to exist, -1 if none. Equal to `plies`
    // after kMate; after kUnknown it is an upper bound only.
    int mateAtMost = -1;
    // Rebuilt positions that contradicted the generators (a kept "check" that is none, a
    // legal move that leaves its own king attacked, a pawn drop misjudged as mate or not),
    // or a root with the defender already in check. Anything but 0 means the generators or
    // the root, not the oracle, are to be looked at.
    int inconsistencies = 0;
    // Attacker positions in the graph where the pawn drop in front of the king would mate
    // and so is not a move.
    int pawnDropMatesLeftOut = 0;
};

// Variants of the attacker's moves. Comparing a variant's value with the game's shows a
// position where the rule decides.
struct OracleRules {
    // false: the attacker does not play the non-promotions of pawn, bishop and rook (the
    // checks a solver may leave out until a pawn-drop mate is met).
    bool plainChecks = true;
    // true: the pawn drop that mates is played as if it were legal.
    bool pawnDropMate = false;
};

// Value of `root` with `attacker` to move. At most about `nodeLimit` positions are built
// (one node's children may go past it); with maxPlies >= 0 no position deeper than that is
// expanded, which is enough to find every mate of at most maxPlies exactly. The root must be
// a legal problem: the defender's king on the board and not in check. `rules` changes the
// attacker's moves, only to find positions where a rule decides (the default is the game).
OracleResult ExhaustiveMate(const Board& root, int attacker, int nodeLimit, int maxPlies = -1,
                            const OracleRules& rules = OracleRules());

#endif  // KAZANE_TESTS_COMMON_EXHAUSTIVE_MATE_H
