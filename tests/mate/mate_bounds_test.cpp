// The way up from the floor to the shortest mate, against a search that knows the answer: the
// length is exact only once every bound below it is known to hold no mate.
#include "mate/mate_bounds.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Climb {
    MateBounds bounds;
    std::vector<int> searched;
};

// A position whose shortest mate takes `shortest` plies (0: none), from a floor and a mate
// known; `openAt`: a bound the search leaves undecided (0: none).
Climb ClimbTo(int shortest, int floor, int known, int stride, int openAt = 0) {
    Climb c{{floor, known, false, true}, {}};
    ClimbFromFloor(
        &c.bounds, stride,
        [&](int bound, int* length) {
            c.searched.push_back(bound);
            if (bound == openAt) return 0;
            if (shortest == 0 || bound < shortest) return FUTSUMI;
            *length = shortest + 2 * ((bound - shortest) / 4);  // not always the shortest line
            return TSUMI;
        },
        [](int) {}, [] { return false; });
    return c;
}

TEST(MateBounds, EveryFloorAndKnownMateEndsAtTheShortest) {
    for (int stride : {2, 8})
        for (int shortest = 1; shortest <= 41; shortest += 2)
            for (int floor = 1; floor <= shortest; floor += 2)
                for (int known = shortest; known <= shortest + 40; known += 2) {
                    const Climb c = ClimbTo(shortest, floor, known, stride);
                    EXPECT_TRUE(c.bounds.exact) << shortest << " " << floor << " " << known;
                    EXPECT_EQ(c.bounds.plies, shortest) << shortest << " " << floor << " " << known;
                    for (int bound : c.searched) EXPECT_LT(bound, known);
                }
}

// The wider steps search fewer bounds where the floor lies far below.
TEST(MateBounds, WiderStepsSkipBoundsBelowTheShortest) {
    EXPECT_EQ(ClimbTo(267, 1, 267, 2).searched.size(), 133u);
    EXPECT_LT(ClimbTo(267, 1, 267, 8).searched.size(), 40u);
}

// A bound left open: no length is claimed past it, and the wider steps first go back to the
// bounds they skipped.
TEST(MateBounds, AnOpenBoundEndsTheClimbWithoutAClaim) {
    const Climb narrow = ClimbTo(41, 1, 51, 2, 21);
    EXPECT_FALSE(narrow.bounds.exact);
    EXPECT_FALSE(narrow.bounds.stalled);
    EXPECT_EQ(narrow.searched.back(), 21);
    const Climb wide = ClimbTo(41, 1, 51, 8, 17);
    EXPECT_FALSE(wide.bounds.exact);
    EXPECT_EQ(wide.searched, (std::vector<int>{1, 9, 17, 11, 13, 15, 17}));
    // Past the open bound the climb may still prove the length with the wider steps.
    EXPECT_TRUE(ClimbTo(41, 1, 51, 8, 23).bounds.exact);
}

}  // namespace
