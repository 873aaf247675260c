// Proof and disproof numbers of the hard-problem solver: their saturating sum, and the
// thresholds a node hands the child it searches next.
#ifndef KAZANE_MATE_MATE_NUMBERS_H
#define KAZANE_MATE_MATE_NUMBERS_H

#include <algorithm>
#include <cstdint>

// Proof and disproof numbers. Finite numbers saturate at PN_FINITE_MAX; PN_INF stands for a
// solved node's other number (a proof's disproof number, a disproof's proof number) and, as a
// threshold, for no bound.
constexpr uint32_t PN_INF = 0xFFFFFFFFu;
constexpr uint32_t PN_FINITE_MAX = PN_INF - 1;

inline uint32_t AddNumbers(uint32_t a, uint32_t b) {
    if (a == PN_INF || b == PN_INF) return PN_INF;
    const uint64_t sum = uint64_t(a) + b;
    return sum > PN_FINITE_MAX ? PN_FINITE_MAX : uint32_t(sum);
}

// What a node knows when it picks the child to search: its thresholds and numbers, the chosen
// child's numbers and the runner-up's number (the second least proof number at an attacker
// node, the second least disproof number at a defender node; PN_INF when there is none).
struct NodeNumbers {
    uint32_t thpn, thdn;
    uint32_t pn, dn;
    uint32_t childPn, childDn;
    uint32_t second;
};

struct ChildThresholds {
    uint32_t pn, dn;
};

// The child's thresholds, df-pn with the 1+epsilon margin: the chosen child goes on until its
// number passes the runner-up's by `epsilonQuarters` quarters of it (and one), or until the
// node's own thresholds would be reached. `widest`: the node's own threshold on that number
// instead. A runner-up whose number has saturated tells nothing, and bounds nothing: else a
// child with a saturated number would be handed the number it already has, come back at once
// and be picked again, for good.
//
// Where the node searches at all (pn < thpn and dn < thdn), the thresholds exceed the child's
// numbers, so that it does some work before it comes back.
template <bool OR>
inline ChildThresholds ThresholdsForChild(const NodeNumbers& n, uint32_t epsilonQuarters,
                                          bool widest) {
    const uint32_t runnerUp =
        n.second >= PN_FINITE_MAX
            ? PN_INF
            : uint32_t(std::min<uint64_t>(
                  PN_FINITE_MAX,
                  uint64_t(n.second) + 1 + uint64_t(n.second) * epsilonQuarters / 4));
    ChildThresholds t;
    if (OR) {
        t.pn = widest ? n.thpn : std::min(n.thpn, runnerUp);
        t.dn = n.thdn == PN_INF ? PN_INF : AddNumbers(n.thdn - n.dn, n.childDn);
    } else {
        t.dn = widest ? n.thdn : std::min(n.thdn, runnerUp);
        t.pn = n.thpn == PN_INF ? PN_INF : AddNumbers(n.thpn - n.pn, n.childPn);
    }
    return t;
}

#endif  // KAZANE_MATE_MATE_NUMBERS_H
