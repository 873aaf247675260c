// The bounds of the hard-problem solver's search for the shortest mate: what is known of the
// length, and the way up from the floor once a capped step ran out.
#ifndef KAZANE_MATE_MATE_BOUNDS_H
#define KAZANE_MATE_MATE_BOUNDS_H

#include <algorithm>

#include "mate.h"

// What the search for a shorter mate knows: no bound below `floor` holds a mate, the best mate
// known takes `plies`, `exact` once no shorter one exists, `stalled` once a search from
// `floor` up ran out of its step.
struct MateBounds {
    int floor;
    int plies;
    bool exact;
    bool stalled;
};

// The plies between the bounds of the way up while they hold no mate.
constexpr int ASCENT_STRIDE_PLIES = 8;

// Up from the floor, `stride` plies at a time while the bounds hold no mate, never past the
// bound just below the mate known, then two at a time above the last that held none once one
// holds a mate or is left open. Every bound below the shortest mate must hold no mate, and one
// that holds none says so of all below it, so the wider steps skip searches. The length is
// exact once the bound just below the mate known holds none.
// search(bound, &length): TSUMI (a mate of `length` plies within the bound), FUTSUMI or 0;
// know(plies): a shorter mate is known; outOfLimits(): the solve's limits are spent.
template <class Search, class Know, class OutOfLimits>
void ClimbFromFloor(MateBounds* b, int stride, Search search, Know know, OutOfLimits outOfLimits) {
    int heldNone = b->floor - 2;  // the highest bound known to hold no mate
    int bound = b->floor;
    while (b->stalled && heldNone < b->plies - 2 && !outOfLimits()) {
        int length = 0;
        const int r = search(bound, &length);
        if (r == FUTSUMI) {
            heldNone = bound;
            bound = std::min(bound + stride, b->plies - 2);
            continue;
        }
        if (r == TSUMI && length < b->plies) {
            b->plies = length;
            know(length);
        }
        if (bound - heldNone > 2 && !outOfLimits()) {
            // Bounds below were skipped: back to two plies at a time above the last that held
            // none.
            stride = 2;
            bound = heldNone + 2;
            continue;
        }
        if (r == TSUMI) b->exact = true;
        b->stalled = false;
    }
    if (b->stalled && heldNone >= b->plies - 2) b->exact = true;
}

#endif  // KAZANE_MATE_MATE_BOUNDS_H
