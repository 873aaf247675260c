// The thresholds the hard-problem solver hands a child: wherever the node searches at all, the
// child's thresholds exceed its numbers, saturated numbers included. A child handed a threshold
// it already meets comes back at once with nothing learnt, and is picked again for good.
#include "mate/mate_numbers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const std::vector<uint32_t> kNumbers = {
    0, 1, 2, 3, 7, 1000, 0x7FFFFFFF, PN_FINITE_MAX - 2, PN_FINITE_MAX - 1, PN_FINITE_MAX, PN_INF};

// Every node whose numbers are consistent with a chosen child and a runner-up no better than
// it, and that still searches: attacker nodes take the least proof number and sum the
// disproof numbers, defender nodes the reverse.
template <bool OR>
void ExpectThresholdsAboveTheChild() {
    int cases = 0;
    for (uint32_t best : kNumbers)
        for (uint32_t other : kNumbers)
            for (uint32_t second : kNumbers)
                for (uint32_t rest : kNumbers)
                    for (uint32_t thpn : kNumbers)
                        for (uint32_t thdn : kNumbers) {
                            if (best == 0 || best == PN_INF || other == 0 || second < best)
                                continue;
                            const uint32_t summed = AddNumbers(other, rest);
                            NodeNumbers n;
                            n.thpn = thpn, n.thdn = thdn, n.second = second;
                            if (OR) {
                                n.childPn = best, n.childDn = other;
                                n.pn = best, n.dn = summed;
                            } else {
                                n.childDn = best, n.childPn = other;
                                n.dn = best, n.pn = summed;
                            }
                            if (n.pn >= thpn || n.dn >= thdn) continue;
                            for (bool widest : {false, true})
                                for (uint32_t quarters : {1u, 4u, 1u << 20}) {
                                    const ChildThresholds t =
                                        ThresholdsForChild<OR>(n, quarters, widest);
                                    ASSERT_GT(t.pn, n.childPn)
                                        << best << " " << other << " " << second;
                                    ASSERT_GT(t.dn, n.childDn)
                                        << best << " " << other << " " << second;
                                    ++cases;
                                }
                        }
    EXPECT_GT(cases, 1000);
}

TEST(MateNumbers, AttackerChildThresholdsExceedItsNumbers) {
    ExpectThresholdsAboveTheChild<true>();
}
TEST(MateNumbers, DefenderChildThresholdsExceedItsNumbers) {
    ExpectThresholdsAboveTheChild<false>();
}

TEST(MateNumbers, SumsSaturateBelowInfinity) {
    EXPECT_EQ(AddNumbers(PN_FINITE_MAX, 1), PN_FINITE_MAX);
    EXPECT_EQ(AddNumbers(PN_FINITE_MAX - 1, PN_FINITE_MAX - 1), PN_FINITE_MAX);
    EXPECT_EQ(AddNumbers(PN_INF, 0), PN_INF);
    EXPECT_EQ(AddNumbers(2, 3), 5u);
}

}  // namespace
