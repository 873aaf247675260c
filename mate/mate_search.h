// The df-pn search of the hard-problem solver over the table of mate_table.h: proof and
// disproof pieces, repetitions handled by path (a perpetual check never mates, and a result
// that rests on a repetition is never stored as a plain disproof), the 1+epsilon thresholds,
// and no ply cap below the longest line the solve can report.
#ifndef KAZANE_MATE_MATE_SEARCH_H
#define KAZANE_MATE_MATE_SEARCH_H

#include <atomic>
#include <cstdint>

#include "board/shogi.h"
#include "mate_solver.h"
#include "mate_table.h"

struct MateSearchRoot {
    int result;  // TSUMI, FUTSUMI or 0
    uint64_t nodes;
    Te best;                 // the proving move of an attacker root
    int length;              // plies of the proof found
    MateStop stop;           // when result is 0: what ended the search
    int widenings;           // times the guard against a spin widened the thresholds' margin
    uint64_t stuckChildren;  // children that came back unchanged and went in again wider
};

// The working state of one search (its path, the children of the nodes on it, what the nodes
// near the mate found): one owner, one search at a time. NewMateSearch gives null when the
// memory cannot be had.
struct MateSearch;
MateSearch* NewMateSearch();
void DeleteMateSearch(MateSearch* search);

// Searches `table` until the root is solved or a limit is reached, for a mate within `bound`
// plies (MATE_UNBOUNDED: any mate). The root is the position on the board, with the attacker
// or the defender to move. TSUMI: a mate within the bound; FUTSUMI: none within it. The table
// keeps what earlier searches of the same solve learnt. root->nodes counts this call only.
void RunMateSearch(MateSearch& search, MateTable& table, Board& board, int attacker,
                   bool attackerToMove, int bound, const MateLimits& limits,
                   MateProgressFn progress, void* context, long startClock, MateSearchRoot* root);

// The length of the best mate known so far, for the progress reports (0: none).
void MateSearchKnownLength(MateSearch& search, int plies);
// Makes the search one of several threads on one root: `thread` (0 for the first, which alone
// searches where there is one thread; the others break ties between their children otherwise,
// so that the threads part ways), and `decided`, which the thread that decides the root sets
// and on which the others stop.
void MateSearchSetThread(MateSearch& search, int thread, const std::atomic<bool>* decided);
// Starts a new solve: what earlier solves' searches kept beside the table is forgotten.
void MateSearchNewSolve(MateSearch& search);

// The table key of a position: defender-to-move positions get a salt.
inline uint64_t MatePositionKey(uint64_t boardKey, bool attackerToMove) {
    const uint64_t key = attackerToMove ? boardKey : boardKey ^ 0x5DEECE66D2B7E151ull;
    return key == 0 ? 1 : key;
}

// A position's part of a path's signature, which XORs them (`mix`: its key mixed with the
// attacker's hand). The keys are XORs of piece-square keys, so a signature linear in them would
// give two plies the key change of their move alone, the same wherever that move is made, and
// a repetition entry would hold on paths through other positions. Mixed first, a signature
// says which positions the path holds.
inline uint32_t MatePathSignature(uint64_t mix) {
    mix = (mix ^ (mix >> 30)) * 0xBF58476D1CE4E5B9ull;
    mix = (mix ^ (mix >> 27)) * 0x94D049BB133111EBull;
    return uint32_t((mix ^ (mix >> 31)) >> 32);
}

#endif  // KAZANE_MATE_MATE_SEARCH_H
