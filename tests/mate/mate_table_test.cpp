// The hard-problem solver's table: its store and lookup rules, and its growth within the
// memory it was given.
#include "mate/mate_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

#include "mate/mate_search.h"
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

// A disproof that rests on positions of the path counts only below the same positions: the
// signature of the plies above it must match, on any path that has them at those plies.
TEST_F(MateTableTest, RepetitionDisproofsCountOnlyBelowTheSamePositions) {
    const Mochigoma gold = HandUnit[KI];
    // Signatures of the positions at plies 0 .. i - 1 of two paths that share plies 2 and 3.
    const uint32_t path[6] = {0, 0x11, 0x11 ^ 0x22, 0x11 ^ 0x22 ^ 0x33, 0x11 ^ 0x22 ^ 0x33 ^ 0x44,
                              0x11 ^ 0x22 ^ 0x33 ^ 0x44 ^ 0x55};
    const uint32_t other[6] = {0, 0x99, 0x99 ^ 0x22, 0x99 ^ 0x22 ^ 0x33, 0x99 ^ 0x22 ^ 0x33 ^ 0x44,
                               0x99 ^ 0x22 ^ 0x33 ^ 0x66};
    // At ply 4, resting on the positions at plies 2 and 3.
    table.StoreRepetition(21, gold, 5, 2, path[4] ^ path[2]);
    auto probe = [&](const uint32_t* signatures, int ply, Mochigoma hand) {
        MateProbe p;
        p.pn = 1, p.dn = 1, p.work = 0, p.best = 0, p.length = 0;
        p.repetition = p.pathOrPawnDrop = p.bounded = false;
        table.Probe(21, hand, MATE_UNBOUNDED, signatures, ply, &p);
        return p;
    };
    MateProbe p = probe(path, 4, gold);
    EXPECT_EQ(p.dn, 0u);
    EXPECT_TRUE(p.repetition);
    EXPECT_EQ(p.repetitionPly, 2);
    // Another path with the same positions at plies 2 and 3: the same.
    EXPECT_EQ(probe(other, 4, gold).dn, 0u);
    // Other positions above, or the position met at another ply: no disproof, and a miss counted.
    const uint64_t misses = table.RepetitionMisses();
    EXPECT_NE(probe(other, 5, gold).dn, 0u);
    EXPECT_NE(probe(path, 3, gold).dn, 0u);
    EXPECT_EQ(table.RepetitionMisses(), misses + 2);
    // Another hand: no disproof either (a loop keeps its hands).
    EXPECT_NE(probe(path, 4, 2 * gold).dn, 0u);
    EXPECT_EQ(table.RepetitionStores(), 1u);
}

// Position keys are XORs of piece-square keys, so one move changes every key it is made in by
// the same bits. Two plies' signatures must still say which positions they hold, not just which
// move led from one to the other: else a repetition entry found through one pair of positions
// would hold through any other pair joined by that move.
TEST_F(MateTableTest, PathSignaturesTellPositionsApartNotOnlyTheirMoves) {
    const uint64_t move = KeyOf(1000);
    int same = 0;
    for (uint64_t i = 0; i < 1000; ++i) {
        const uint64_t before = KeyOf(i), other = KeyOf(i + 2000);
        const uint32_t pair = MatePathSignature(before) ^ MatePathSignature(before ^ move);
        const uint32_t otherPair = MatePathSignature(other) ^ MatePathSignature(other ^ move);
        same += pair == otherPair;
    }
    EXPECT_EQ(same, 0);
}

// Shared among threads, the table takes their stores and lookups at once: each thread finds
// what it stored, bar what full buckets gave up, and the counts add up.
TEST_F(MateTableTest, SharedAmongThreadsEachFindsItsEntries) {
    MateTable shared;
    ASSERT_TRUE(shared.Allocate(16));
    ASSERT_TRUE(shared.Share(4));
    shared.NewSolve();
    constexpr uint64_t kEach = 40000;
    uint64_t found[4] = {};
    std::thread threads[4];
    for (int t = 0; t < 4; ++t)
        threads[t] = std::thread([&shared, &found, t] {
            for (uint64_t i = 0; i < kEach; ++i)
                shared.StoreProof(KeyOf(t * kEach + i), 0, 1, uint32_t(i), 5);
            for (uint64_t i = 0; i < kEach; ++i) {
                MateProbe p;
                p.pn = 1, p.dn = 1, p.work = 0, p.best = 0, p.length = 0;
                p.repetition = p.pathOrPawnDrop = p.bounded = false;
                shared.Probe(KeyOf(t * kEach + i), 0, MATE_UNBOUNDED, kNoPath, 0, &p);
                if (p.pn == 0 && p.best == uint32_t(i)) ++found[t];
            }
        });
    for (std::thread& t : threads) t.join();
    uint64_t all = 0;
    for (int t = 0; t < 4; ++t) {
        EXPECT_GE(found[t], kEach - kEach / 100) << t;
        all += found[t];
    }
    EXPECT_EQ(shared.UsedEntries(), all);
    shared.Release();
}

}  // namespace
