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

struct MateSearchRoot {
    int result;          // TSUMI, FUTSUMI or 0
    uint64_t nodes;
    Te best;             // the proving move
    int length;          // plies of the stored proof
    bool depthCut;       // some line reached the ply limit (a disproof would not be sound)
};

// Searches until the root is solved or a limit is reached; root->nodes counts this call only.
void RunMateSearch(Board& board, int attacker, const MateLimits& limits, MateProgressFn progress,
                   void* context, long startClock, MateSearchRoot* root);

// The table key of a position: defender-to-move positions get a salt.
inline uint64_t MatePositionKey(uint64_t boardKey, bool attackerToMove) {
    const uint64_t key = attackerToMove ? boardKey : boardKey ^ 0x5DEECE66D2B7E151ull;
    return key == 0 ? 1 : key;
}

#endif  // KAZANE_MATE_MATE_SEARCH_H
