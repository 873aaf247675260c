// The search behind the composers' convention (-C): df-pn for mates within a bound where futile
// interpositions are not counted (interposition.h says when one is futile). A plain mate within
// the plies left is a mate under the convention too, never longer: wherever the hard-problem
// solver's table holds one this search goes no deeper, and it may ask that solver too.
//
// The convention as a game graph: an attacker node after an interposition on square s has, beside
// its checks, one more kind of child for each check that captures the piece on s: the position
// after that capture with the piece handed back to the defender, a defender node searched within
// the plies left before the interposition (two more than the attacker node's own). Proved, that
// child makes the interposition futile: its two plies are not counted. Lengths add one ply for a
// move and take one off for such a child, so a defender node's length is the most over its replies
// of one plus the reply's, and a defender whose every reply is a futile interposition is mated.
#ifndef KAZANE_MATE_CONVENTION_SEARCH_H
#define KAZANE_MATE_CONVENTION_SEARCH_H

#include <cstddef>
#include <cstdint>

#include "board/shogi.h"
#include "mate_solver.h"

// The plain solver's budget for a question: the base of convention_search.cpp times two to the
// power of the entry's oracle level, which grows each time the node is met again; at the last
// level, or once the plain solver proved that no plain mate is there, it is not asked again.
constexpr uint8_t CONVENTION_ORACLE_LEVELS = 8;
constexpr uint8_t CONVENTION_ORACLE_FINAL = CONVENTION_ORACLE_LEVELS;
constexpr int CONVENTION_ORACLE_NEVER = 0x7FFF;

// One entry, 40 bytes. A position is the board, the side to move and, for an attacker node, the
// square of the interposition just made (0: none); its entries differ by the attacker's hand (the
// defender holds every other piece, so its hand follows).
//
//   byte  0     8      12   16   20     24     28      30      32         34       36  37      38
//         | key | hand | pn | dn | move | work | depth | proof | disproof | oracle | g | flags | w |
//
//   key       the position's key; 0 = empty
//   hand      the attacker's hand: a proof holds for every hand that covers it, a disproof for
//             every hand it covers, the numbers and the oracle for this hand only
//   pn, dn    the numbers of the search within `depth` plies that stored them
//   move      a proved attacker node's move: a check, or the capture of a futile interposition
//   work      nodes searched below it, saturating: what a replacement would lose
//   proof     a mate within so many plies is proved (CONVENTION_NO_PROOF: none)
//   disproof  no mate within so many plies (CONVENTION_NO_DISPROOF: nothing proved)
//   oracle    the plain solver was last asked for a mate within so many plies (-1: never)
//   g         the solve that wrote it; another solve's entry reads as empty
//   flags     the oracle level of that question (CONVENTION_ORACLE_FINAL: not to be asked again)
//   w         witness, a defender node's: (plies + 1) << 1 | whether a reply that is no
//             interposition holds out all those plies (0: not known)
struct ConventionEntry {
    uint64_t key;
    Mochigoma hand;
    uint32_t pn;
    uint32_t dn;
    uint32_t move;
    uint32_t work;
    int16_t depth;
    int16_t proof;
    int16_t disproof;
    int16_t oracle;
    uint8_t generation;
    uint8_t flags;
    uint16_t witness;
};
static_assert(sizeof(ConventionEntry) == 40, "an entry is 40 bytes");

constexpr int16_t CONVENTION_NO_PROOF = 0x7FFF;
constexpr int16_t CONVENTION_NO_DISPROOF = -0x7FFF;
constexpr int CONVENTION_BUCKET = 4;

// The nodes of one search's path and the children of each, stacked.
constexpr int CONVENTION_PATH_MAX = 4096;
constexpr int CONVENTION_CHILDREN_MAX = 1 << 18;

struct ConventionChild;
struct ConventionRun;

// The search and its table. One owner, one search at a time.
struct ConventionSearch {
    ConventionEntry* entries = nullptr;
    uint64_t bucketMask = 0;
    uint8_t generation = 1;
    ConventionChild* children = nullptr;  // CONVENTION_CHILDREN_MAX of them
    // The plain solver's budget for a first question, in nodes (the level 0 budget); a question
    // it cannot settle within it is left to this search.
    uint64_t oracleNodes = 256;
    // Attacker nodes with fewer plies left than this are searched here alone. By default none is
    // asked: on the classics the questions took over half the time and under one in a hundred
    // found a mate, while the plain proofs already in the table come free.
    int oracleDepth = CONVENTION_ORACLE_NEVER;
    // The loose reading of the convention: an interposition is futile whenever its capture
    // still mates within the plies asked for, not only within what the other replies allow.
    // Some records of the classics count that way; -C does not (see the README).
    bool looseReading = false;
    ConventionRun* run = nullptr;  // one question's state, kept from one to the next
};

// Gives the search a table of `mebibytes` MiB (at least 1) and its working memory. False,
// leaving it without, when the memory cannot be had.
bool ConventionSearchResize(ConventionSearch& search, size_t mebibytes);
void ConventionSearchRelease(ConventionSearch& search);
inline bool ConventionSearchReady(const ConventionSearch& search) {
    return search.entries != nullptr && search.children != nullptr && search.run != nullptr;
}
// Starts a new solve: what earlier solves stored reads as empty from now on.
void ConventionNewSolve(ConventionSearch& search);

// What one question cost and what ended it.
struct ConventionCount {
    uint64_t nodes = 0;        // this search's expansions
    uint64_t plainQuestions = 0;  // questions the plain solver was asked
    MateStop stop = MateStop::kNone;
};

// Whether the attacker mates within `bound` plies, futile interpositions not counted, from the
// position on the board: with the attacker to move (`interposed`: the square of an interposition
// the defender has just made, 0 when the last move was none) or with the defender to move (in
// check; `interposed` is 0). TSUMI with *length the plies of a mate within the bound (not always
// the shortest), FUTSUMI when there is none, 0 when the limits ran out first. `plain` is the
// hard-problem solver within the solve it has started (MateSolverNewSolve or SolveMate). The
// board is unchanged on return; *count adds this question's nodes.
int ConventionWithin(ConventionSearch& search, MateSolver& plain, Board& board, int attacker,
                     bool attackerToMove, int interposed, int bound, const MateLimits& limits,
                     int* length, ConventionCount* count);

#endif  // KAZANE_MATE_CONVENTION_SEARCH_H
