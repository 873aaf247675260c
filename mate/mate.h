// Values shared by the mate solvers, their tables and the driver.
#ifndef KAZANE_MATE_MATE_H
#define KAZANE_MATE_MATE_H

#include <cstdint>

#include "board/shogi.h"

// Solve results.
constexpr int TSUMI = 30000;     // mate
constexpr int FUTSUMI = -30000;  // no mate

// df-pn numbers. Values at or above DFPN_LIMIT are treated as infinite in sums.
constexpr int DFPN_INFINITE = 987654321;  // pn of a disproved node, dn of a proved one
constexpr int DFPN_LIMIT = 987654320;     // root thresholds and the depth-limit result
constexpr int DFPN_ABORT = 987654319;     // the node budget ran out

// The top bit of each count field of a hand word: a borrow out of any field sets it.
constexpr uint32_t HAND_BORROW_MASK = 0x88888880;
// A proof or disproof piece set that is not recorded.
constexpr Mochigoma HAND_NONE = 0xFFFFFFFF;

// Hand a covers hand b when no count of a is below that of b (equal hands cover each other).
// Exact because every legal count stays below the top bit of its field.
inline bool HandCovers(Mochigoma a, Mochigoma b) {
    return ((a - b) & HAND_BORROW_MASK) == 0;
}

#endif  // KAZANE_MATE_MATE_H
