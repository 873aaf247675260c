// The hard-problem solver's table: its store and lookup rules, and its growth within the
// memory it was given.
#include "mate/mate_table.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "mate/mate_solver.h"

namespace {

const uint32_t kNoPath[1] = {0};

MateTable table;

MateProbe Probe(uint64_t key, Mochigoma hand, int bound) {
    MateProbe p;
    p.pn = 1, p.dn = 1, p.work = 0, p.best = 0, p.length = 0;
    p.repetition = p.pathOrPawnDrop = p.bounded = false;
    table.Probe(key, hand, bound, kNoPath, 0, &p);
    return p;
}

uint64_t KeyOf(uint64_t i) {
    uint64_t x = (i + 1) * 0x9E3779B97F4A7C15ull;
    x ^= x >> 29;
    return x | 1;
}

class MateTableTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(table.Ready() || table.Allocate(64));
        table.NewSolve();
    }
};

// A solve starts in a small part of the table and spreads over more as it fills: whatever was
// stored before is found after, bar the few entries a full bucket gave up.
TEST_F(MateTableTest, EntriesStayFoundAsTheTableSpreads) {
    constexpr uint64_t kEntries = 300000;  // ten times the part a solve starts in
    for (uint64_t i = 0; i < kEntries; ++i) table.StoreProof(KeyOf(i), 0, 1, uint32_t(i), 3);
    uint64_t found = 0;
    for (uint64_t i = 0; i < kEntries; ++i) {
        const MateProbe p = Probe(KeyOf(i), 0, MATE_UNBOUNDED);
        if (p.pn == 0) {
            ++found;
            EXPECT_EQ(p.best, uint32_t(i));
            EXPECT_EQ(p.length, 3);
        }
    }
    EXPECT_GE(found, kEntries - kEntries / 200);
    EXPECT_EQ(table.UsedEntries(), found);
    // A new solve forgets them all.
    table.NewSolve();
    EXPECT_NE(Probe(KeyOf(7), 0, MATE_UNBOUNDED).pn, 0u);
    EXPECT_EQ(table.UsedEntries(), 0u);
}

// Hands: a proof serves every hand that covers its proof hand, a disproof every hand its
// disproof hand covers; a bounded disproof only bounds up to its own, a proof only bounds it
// fits in.
TEST_F(MateTableTest, HandsAndBoundsDecideWhatAnEntryServes) {
    const Mochigoma gold = HandUnit[KI], twoGolds = 2 * HandUnit[KI], pawn = HandUnit[FU];
    table.StoreProof(11, gold, 5, 0, 7);
    EXPECT_EQ(Probe(11, gold, MATE_UNBOUNDED).pn, 0u);
    EXPECT_EQ(Probe(11, twoGolds + pawn, 9).pn, 0u);
    EXPECT_NE(Probe(11, pawn, MATE_UNBOUNDED).pn, 0u);  // less than the proof needs
    EXPECT_NE(Probe(11, gold, 5).pn, 0u);               // a mate in 7 is none within 5

    table.StoreDisproof(12, twoGolds, 5, false, MATE_UNBOUNDED);
    EXPECT_EQ(Probe(12, gold, MATE_UNBOUNDED).dn, 0u);
    EXPECT_NE(Probe(12, twoGolds + pawn, MATE_UNBOUNDED).dn, 0u);  // more than it covers

    table.StoreDisproof(13, gold, 5, false, 9);  // no mate within 9 plies
    EXPECT_EQ(Probe(13, gold, 9).dn, 0u);
    EXPECT_EQ(Probe(13, gold, 5).dn, 0u);
    EXPECT_NE(Probe(13, gold, 11).dn, 0u);
    EXPECT_TRUE(Probe(13, gold, 7).bounded);
}

}  // namespace
