#include "mate/dfpn_hash.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/clock.h"
#include "mate/counters.h"

namespace {

constexpr Mochigoma PAWN = 0x1;
constexpr Mochigoma SILVER = 0x10000;
constexpr Mochigoma GOLD = 0x100000;
constexpr Mochigoma ROOK = 0x10000000;
constexpr uint32_t MASK = DFPN_TABLE_SIZE - 1;

constexpr Kyokumen Key(uint32_t high, uint32_t low) {
    return (Kyokumen(high) << 32) | low;
}

uint32_t HeadSlot(Kyokumen key, int i) {
    return (uint32_t(key) + 7u * i) & MASK;
}
uint32_t ChainSlot(Kyokumen key, Mochigoma hand, int j) {
    return ((uint32_t(key) ^ hand) + uint32_t(j) * (hand + 7)) & MASK;
}

void StoreProved(Kyokumen key, Mochigoma hand, Mochigoma pp, int depth, int side = SENTE,
                 Te best = Te(0)) {
    StoreDFPN(key, hand, pp, HAND_NONE, 0, DFPN_INFINITE, depth, best, side);
}
void StoreDisproved(Kyokumen key, Mochigoma hand, Mochigoma dp, int depth, int side = SENTE) {
    StoreDFPN(key, hand, HAND_NONE, dp, DFPN_INFINITE, 0, depth, Te(0), side);
}
void StoreOpen(Kyokumen key, Mochigoma hand, int pn, int dn, int depth, int side = SENTE) {
    StoreDFPN(key, hand, HAND_NONE, HAND_NONE, pn, dn, depth, Te(0), side);
}

// Occupies a slot with an entry of a key nobody looks up.
// Fills an empty slot with a proved entry of another key, through the store so the table's
// bookkeeping knows the slot is used.
void Occupy(DFPNVal* table, uint32_t slot, uint32_t tag) {
    const Kyokumen key = Key(0x7000 + tag, slot);
    ASSERT_EQ(table[slot].Kyokumen, 0u);
    StoreDFPN(key, 0, 0, HAND_NONE, 0, DFPN_INFINITE, 0, Te(0), table == HashS ? SENTE : GOTE);
    ASSERT_EQ(table[slot].Kyokumen, key);
}

struct LookupResult {
    DFPNVal* entry;
    int pn, dn, depth;
};
LookupResult Check(Kyokumen key, Mochigoma hand, int side = SENTE, int depth = 9) {
    LookupResult r{nullptr, -7, -7, depth};
    r.entry = LookupCheckDFPN(key, hand, side, &r.pn, &r.dn, &r.depth);
    return r;
}
LookupResult AntiCheck(Kyokumen key, Mochigoma hand, int side = GOTE, int depth = 9) {
    LookupResult r{nullptr, -7, -7, depth};
    r.entry = LookupAntiCheckDFPN(key, hand, side, &r.pn, &r.dn, &r.depth);
    return r;
}

class DfpnHash : public ::testing::Test {
  protected:
    void SetUp() override {
        savedReport = dfpnConsistencyReport;
        savedFull = dfpnFullTableStores;
        dfpnConsistencyReport = false;  // tests that want the report switch it on
        ClearHashDFPN();
        ZeroCounters();
    }
    void TearDown() override {
        dfpnConsistencyReport = savedReport;
        dfpnFullTableStores = savedFull;
    }
    void ExpectCounters(uint32_t hits, uint32_t superior, uint32_t collisions,
                        uint32_t replacements, uint32_t overflows) {
        EXPECT_EQ(hashHits, hits);
        EXPECT_EQ(superiorHits, superior);
        EXPECT_EQ(hashCollisions, collisions);
        EXPECT_EQ(hashReplacements, replacements);
        EXPECT_EQ(hashOverflows, overflows);
    }
    bool savedReport;
    uint64_t savedFull;
};

TEST(HandCoversTest, EveryFieldIsComparedWithoutCarry) {
    struct Case {
        Mochigoma a, b;
        bool covers;
    } cases[] = {
        {0, 0, true},
        {GOLD, GOLD, true},
        {GOLD + 2 * PAWN, GOLD, true},
        {GOLD, GOLD + PAWN, false},
        {GOLD, PAWN, false},  // the pawn field borrows into the lance field
        {18 * PAWN, 17 * PAWN, true},
        {17 * PAWN, 18 * PAWN, false},
        {4 * SILVER, 3 * SILVER + PAWN, false},
        {2 * ROOK, ROOK, true},
        {ROOK, 2 * ROOK, false},  // the borrow leaves the word: only the mask sees it
        {0x22444448 + 10, 0x22444448, true},
        {0x22444448, 0x22444449, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HandCovers(c.a, c.b), c.covers) << std::hex << c.a << " vs " << c.b;
}

TEST_F(DfpnHash, EmptyTableReadsAsOneOne) {
    LookupResult c = Check(Key(1, 0x12345), GOLD, SENTE, 4);
    EXPECT_EQ(c.entry, nullptr);
    EXPECT_EQ(c.pn, 1);
    EXPECT_EQ(c.dn, 1);
    EXPECT_EQ(c.depth, 4);
    LookupResult a = AntiCheck(Key(1, 0x12345), GOLD, GOTE, 4);
    EXPECT_EQ(a.entry, nullptr);
    EXPECT_EQ(a.pn, 1);
    EXPECT_EQ(a.dn, 1);
    EXPECT_EQ(a.depth, 4);
    EXPECT_EQ(FindHeadDFPN(Key(1, 0x12345), SENTE), nullptr);
    EXPECT_EQ(FindExactDFPN(Key(1, 0x12345), GOLD, SENTE), nullptr);
    ExpectCounters(0, 0, 0, 0, 0);
}

TEST_F(DfpnHash, StoreFillsTheFirstHeadSlotOfTheSidesTable) {
    const Kyokumen key = Key(0xABCDEF01, 0x76543210);
    StoreProved(key, GOLD, GOLD, 3, GOTE, Te(0x55, 0, 0, 5, 0));
    const DFPNVal& e = HashG[0x76543210 & MASK];
    EXPECT_EQ(e.Kyokumen, key);
    EXPECT_EQ(e.NextEntry, -1);
    EXPECT_EQ(e.Mochigoma, GOLD);
    EXPECT_EQ(e.PP, GOLD);
    EXPECT_EQ(e.DP, HAND_NONE);
    EXPECT_EQ(e.pn, 0);
    EXPECT_EQ(e.dn, DFPN_INFINITE);
    EXPECT_EQ(e.depth, 3);
    EXPECT_EQ(e.BestTe.value, Te(0x55, 0, 0, 5, 0).value);
    EXPECT_EQ(FindHeadDFPN(key, GOTE), &e);
    EXPECT_EQ(FindHeadDFPN(key, SENTE), nullptr);  // the other side's table is separate
    EXPECT_EQ(Check(key, GOLD, SENTE).entry, nullptr);
    EXPECT_EQ(HashS[0x76543210 & MASK].Kyokumen, 0u);

    ClearHashDFPN();
    EXPECT_EQ(FindHeadDFPN(key, GOTE), nullptr);
    EXPECT_EQ(HashG[0x76543210 & MASK].pn, 0);
    EXPECT_EQ(HashG[0x76543210 & MASK].dn, 0);
}

TEST_F(DfpnHash, KeyZeroIsNeitherStoredNorFound) {
    StoreProved(0, GOLD, GOLD, 1);
    EXPECT_EQ(FindHeadDFPN(0, SENTE), nullptr);
    EXPECT_EQ(FindExactDFPN(0, GOLD, SENTE), nullptr);
    LookupResult c = Check(0, GOLD);
    EXPECT_EQ(c.entry, nullptr);
    EXPECT_EQ(c.pn, 1);
    EXPECT_EQ(c.dn, 1);
    ExpectCounters(0, 0, 0, 0, 0);
    // Its slot still reads as empty, so the next key takes it.
    StoreOpen(Key(5, 0), PAWN, 2, 2, 1);
    EXPECT_EQ(FindHeadDFPN(Key(5, 0), SENTE), &HashS[0]);
}

TEST_F(DfpnHash, AttackerProofCarriesOverToLargerHands) {
    const Kyokumen key = Key(2, 0x1000);
    StoreProved(key, GOLD, GOLD, 1, SENTE, Te(0x52, 0, 0, 5, 0));

    LookupResult more = Check(key, GOLD + 2 * PAWN);
    ASSERT_EQ(more.entry, FindHeadDFPN(key, SENTE));
    EXPECT_EQ(more.pn, 0);
    EXPECT_EQ(more.dn, DFPN_INFINITE);
    EXPECT_EQ(more.depth, 9);  // only an exact hand reports its depth
    ExpectCounters(1, 1, 0, 0, 0);

    LookupResult pawns = Check(key, 2 * PAWN);
    EXPECT_EQ(pawns.entry, nullptr);
    EXPECT_EQ(pawns.pn, 1);
    EXPECT_EQ(pawns.dn, 1);
    ExpectCounters(1, 1, 0, 0, 0);

    LookupResult exact = Check(key, GOLD);
    EXPECT_EQ(exact.entry, more.entry);
    EXPECT_EQ(exact.pn, 0);
    EXPECT_EQ(exact.depth, 1);
    ExpectCounters(2, 1, 0, 0, 0);
}

TEST_F(DfpnHash, ProofPiecesProveAHandThatDoesNotCoverTheStoredOne) {
    const Kyokumen key = Key(3, 0x2000);
    StoreProved(key, GOLD + SILVER, GOLD, 2);
    LookupResult r = Check(key, GOLD + PAWN);
    EXPECT_NE(r.entry, nullptr);
    EXPECT_EQ(r.pn, 0);
    ExpectCounters(1, 1, 0, 0, 0);
    EXPECT_EQ(Check(key, SILVER).entry, nullptr);  // covers neither the hand nor PP
}

TEST_F(DfpnHash, UnrecordedPieceSetsProveAndDisproveNothing) {
    // A solved entry without proof or disproof pieces decides only the hands its own hand
    // decides; "none" must not read as a set that every hand covers.
    const Kyokumen key = Key(4, 0x3000);
    StoreProved(key, GOLD, HAND_NONE, 1);
    EXPECT_EQ(Check(key, PAWN).entry, nullptr);
    EXPECT_EQ(Check(key, 0).pn, 1);
    EXPECT_EQ(Check(key, GOLD + PAWN).pn, 0);

    const Kyokumen key2 = Key(4, 0x4000);
    StoreDisproved(key2, ROOK, HAND_NONE, 1);
    EXPECT_EQ(Check(key2, PAWN).entry, nullptr);
    EXPECT_EQ(Check(key2, 0).dn, 0);  // the stored hand covers it
}

TEST_F(DfpnHash, AttackerDisproofCarriesOverToSmallerHandsOnly) {
    const Kyokumen key = Key(5, 0x5000);
    StoreDisproved(key, GOLD + PAWN, SILVER, 1);
    LookupResult less = Check(key, GOLD);
    EXPECT_NE(less.entry, nullptr);
    EXPECT_EQ(less.pn, DFPN_INFINITE);
    EXPECT_EQ(less.dn, 0);
    ExpectCounters(1, 1, 0, 0, 0);
    // A larger hand meets the entry (a hit) but a disproved dn 0 is no bound.
    LookupResult more = Check(key, GOLD + 2 * PAWN);
    EXPECT_EQ(more.entry, nullptr);
    EXPECT_EQ(more.pn, 1);
    EXPECT_EQ(more.dn, 1);
    ExpectCounters(2, 2, 0, 0, 0);

    const Kyokumen key2 = Key(5, 0x6000);
    // Disproof pieces are a defender's hand: an attacker hand that covers them proves nothing
    // (with a pawn the attacker may have checks the rook-holder lacked).
    StoreDisproved(key2, ROOK, PAWN, 1);
    EXPECT_EQ(Check(key2, PAWN).entry, nullptr);
    EXPECT_EQ(Check(key2, PAWN).dn, 1);
    EXPECT_EQ(Check(key2, GOLD).entry, nullptr);
    ExpectCounters(2, 2, 0, 0, 0);
}

TEST_F(DfpnHash, AttackerLookupTakesTheLargestFiniteDnOfWeakerHands) {
    const Kyokumen key = Key(6, 0x7000);
    StoreOpen(key, GOLD + PAWN, 4, 2, 3);            // exact
    StoreOpen(key, GOLD, 7, 9, 1);                   // weaker hand: dn is a lower bound
    StoreOpen(key, PAWN, 7, DFPN_LIMIT, 1);          // thresholds, not a number
    StoreOpen(key, GOLD + SILVER + PAWN, 1, 50, 1);  // stronger hand: not a bound
    LookupResult r = Check(key, GOLD + PAWN);
    EXPECT_EQ(r.entry, FindExactDFPN(key, GOLD + PAWN, SENTE));
    EXPECT_EQ(r.pn, 4);
    EXPECT_EQ(r.dn, 9);
    EXPECT_EQ(r.depth, 3);

    // Without an exact entry pn reads 1 and the bound still applies.
    LookupResult none = Check(key, GOLD + 2 * PAWN);
    EXPECT_EQ(none.entry, nullptr);
    EXPECT_EQ(none.pn, 1);
    EXPECT_EQ(none.dn, 9);
    EXPECT_EQ(none.depth, 9);
}

TEST_F(DfpnHash, DefenderLookupUsesSuperiorityTheOtherWayRound) {
    const Kyokumen key = Key(7, 0x8000);
    StoreDisproved(key, PAWN, 0, 2, GOTE);
    LookupResult more = AntiCheck(key, 2 * PAWN);
    EXPECT_NE(more.entry, nullptr);
    EXPECT_EQ(more.pn, DFPN_INFINITE);
    EXPECT_EQ(more.dn, 0);
    ExpectCounters(1, 1, 0, 0, 0);

    const Kyokumen key2 = Key(7, 0x9000);
    StoreProved(key2, 2 * PAWN, 0, 2, GOTE);
    LookupResult less = AntiCheck(key2, PAWN);
    EXPECT_NE(less.entry, nullptr);
    EXPECT_EQ(less.pn, 0);
    EXPECT_EQ(less.dn, DFPN_INFINITE);
    ExpectCounters(2, 2, 0, 0, 0);

    // The opposite directions are counted as hits but decide nothing.
    LookupResult a = AntiCheck(key, 0);
    EXPECT_EQ(a.entry, nullptr);
    EXPECT_EQ(a.pn, 1);
    EXPECT_EQ(a.dn, 1);
    LookupResult b = AntiCheck(key2, 3 * PAWN);
    EXPECT_EQ(b.entry, nullptr);
    ExpectCounters(4, 4, 0, 0, 0);
}

TEST_F(DfpnHash, DefenderExactDisproofIsReportedAfterTheWalk) {
    const Kyokumen key = Key(8, 0xA000);
    StoreDisproved(key, PAWN, 0, 5, GOTE);
    StoreOpen(key, 0, 3, 3, 6, GOTE);
    LookupResult r = AntiCheck(key, PAWN);
    EXPECT_EQ(r.entry, FindExactDFPN(key, PAWN, GOTE));
    EXPECT_EQ(r.pn, DFPN_INFINITE);
    EXPECT_EQ(r.dn, 0);
    EXPECT_EQ(r.depth, 5);

    // A proved defender entry of a larger hand still decides it.
    StoreProved(key, 2 * PAWN, 0, 7, GOTE);
    LookupResult p = AntiCheck(key, PAWN);
    EXPECT_EQ(p.entry, FindExactDFPN(key, 2 * PAWN, GOTE));
    EXPECT_EQ(p.pn, 0);
    EXPECT_EQ(p.depth, 5);

    StoreOpen(key, GOLD, 6, 2, 4, GOTE);
    LookupResult open = AntiCheck(key, GOLD);
    EXPECT_EQ(open.pn, 6);
    EXPECT_EQ(open.dn, 2);
    EXPECT_EQ(open.depth, 4);
}

TEST_F(DfpnHash, StoringTheSameHandAgainUpdatesInPlace) {
    const Kyokumen key = Key(9, 0xB000);
    StoreOpen(key, GOLD, 2, 3, 4);
    StoreOpen(key, PAWN, 2, 3, 4);
    DFPNVal* e = FindExactDFPN(key, GOLD, SENTE);
    ZeroCounters();
    const int32_t next = e->NextEntry;
    StoreDFPN(key, GOLD, GOLD, HAND_NONE, 0, DFPN_INFINITE, 8, Te(0x52, 0, 0, 5, 0), SENTE);
    EXPECT_EQ(e->Kyokumen, key);
    EXPECT_EQ(e->pn, 0);
    EXPECT_EQ(e->dn, DFPN_INFINITE);
    EXPECT_EQ(e->PP, GOLD);
    EXPECT_EQ(e->BestTe.value, Te(0x52, 0, 0, 5, 0).value);
    EXPECT_EQ(e->depth, 4);  // the first ply stays
    EXPECT_EQ(e->NextEntry, next);
    EXPECT_EQ(FindExactDFPN(key, GOLD, SENTE), e);
    ZeroCounters();
    // The second hand sits in the chain; updating it leaves the head alone.
    DFPNVal* second = FindExactDFPN(key, PAWN, SENTE);
    StoreOpen(key, PAWN, 5, 6, 1);
    EXPECT_EQ(second->pn, 5);
    EXPECT_EQ(second->depth, 4);
    ExpectCounters(1, 0, 0, 0, 0);  // just the FindExact above
}

TEST_F(DfpnHash, NewHandsAreChainedAndSolvedOnesGoAheadOfTheTail) {
    const Kyokumen key = Key(10, 0xC000);
    const uint32_t head = HeadSlot(key, 0);
    StoreOpen(key, GOLD, 2, 2, 1);

    // The first chain slot of the second hand is taken: the next one is used.
    Occupy(HashS, ChainSlot(key, PAWN, 0), 1);
    const uint32_t y1 = ChainSlot(key, PAWN, 1);
    StoreOpen(key, PAWN, 3, 3, 2);
    EXPECT_EQ(HashS[head].NextEntry, int(y1));
    EXPECT_EQ(HashS[y1].Mochigoma, PAWN);
    EXPECT_EQ(HashS[y1].NextEntry, -1);
    EXPECT_EQ(HashS[y1].depth, 2);

    // A proved hand takes the tail's slot; the tail moves to the new slot, link and all.
    const uint32_t y2 = ChainSlot(key, SILVER, 0);
    StoreProved(key, SILVER, SILVER, 3, SENTE, Te(0x43, 0, 0, 4, 0));
    EXPECT_EQ(HashS[head].Mochigoma, GOLD);
    EXPECT_EQ(HashS[head].NextEntry, int(y1));
    EXPECT_EQ(HashS[y1].Mochigoma, SILVER);
    EXPECT_EQ(HashS[y1].pn, 0);
    EXPECT_EQ(HashS[y1].depth, 3);
    EXPECT_EQ(HashS[y1].NextEntry, int(y2));
    EXPECT_EQ(HashS[y2].Kyokumen, key);
    EXPECT_EQ(HashS[y2].Mochigoma, PAWN);
    EXPECT_EQ(HashS[y2].pn, 3);
    EXPECT_EQ(HashS[y2].depth, 2);
    EXPECT_EQ(HashS[y2].NextEntry, -1);

    // A disproved one does the same from the new tail.
    const uint32_t y3 = ChainSlot(key, 0, 1);  // slot 0 of hand 0 is the head itself
    ASSERT_EQ(ChainSlot(key, 0, 0), head);
    StoreDisproved(key, 0, 0, 4);
    EXPECT_EQ(HashS[y2].Mochigoma, 0u);
    EXPECT_EQ(HashS[y2].dn, 0);
    EXPECT_EQ(HashS[y2].NextEntry, int(y3));
    EXPECT_EQ(HashS[y3].Mochigoma, PAWN);
    EXPECT_EQ(HashS[y3].NextEntry, -1);

    EXPECT_EQ(FindExactDFPN(key, GOLD, SENTE), &HashS[head]);
    EXPECT_EQ(FindExactDFPN(key, SILVER, SENTE), &HashS[y1]);
    EXPECT_EQ(FindExactDFPN(key, 0, SENTE), &HashS[y2]);
    EXPECT_EQ(FindExactDFPN(key, PAWN, SENTE), &HashS[y3]);
    ExpectCounters(4, 0, 0, 0, 0);
}

TEST_F(DfpnHash, KeysSharingALowWordCollideAlongTheHeadSequence) {
    const Kyokumen a = Key(11, 0xFFFFE);  // the sequence wraps past the end of the table
    const Kyokumen b = Key(12, 0xFFFFE);
    StoreOpen(a, PAWN, 2, 2, 1);
    StoreOpen(b, PAWN, 3, 3, 1);
    EXPECT_EQ(hashCollisions, 1u);
    EXPECT_EQ(FindHeadDFPN(b, SENTE), &HashS[(0xFFFFE + 7) & MASK]);
    EXPECT_EQ(FindHeadDFPN(b, SENTE), &HashS[5]);
    EXPECT_EQ(Check(b, PAWN).pn, 3);
    EXPECT_EQ(Check(a, PAWN).pn, 2);

    // An empty slot earlier in the sequence does not end the search for a head.
    HashS[0xFFFFE] = DFPNVal{};
    EXPECT_EQ(FindHeadDFPN(b, SENTE), &HashS[5]);
    EXPECT_EQ(FindHeadDFPN(a, SENTE), nullptr);
}

TEST_F(DfpnHash, StoreOverAnEntryFoundDoesWhatTheStoreWouldDo) {
    // The key's head sits behind two other keys, and the hand stored over is second in its chain.
    const Kyokumen key = Key(13, 0x2468);
    struct Outcome {
        DFPNStoreMark mark;
        DFPNVal entry;
        uint32_t collisions, stampMoves;  // stamps are not cleared: what the store adds
    };
    auto run = [&](bool over) {
        ClearHashDFPN();
        StoreOpen(Key(14, 0x2468), PAWN, 2, 2, 1);
        StoreOpen(Key(15, 0x2468), PAWN, 2, 2, 1);
        StoreOpen(key, GOLD, 2, 2, 1);
        StoreOpen(key, PAWN, 3, 4, 2);
        int pn, dn, depth = 5;
        DFPNVal* found = LookupCheckDFPN(key, PAWN, SENTE, &pn, &dn, &depth);
        EXPECT_EQ(found, FindExactDFPN(key, PAWN, SENTE));
        ZeroCounters();
        Outcome o;
        const uint32_t stampBefore = KeyStampDFPN(key, SENTE);
        const Te best(0x52, 0, 0, 5, 0);
        if (over)
            StoreOverDFPN(found, key, PAWN, PAWN, HAND_NONE, 0, DFPN_INFINITE, 6, best, SENTE,
                          &o.mark);
        else
            StoreDFPN(key, PAWN, PAWN, HAND_NONE, 0, DFPN_INFINITE, 6, best, SENTE, &o.mark);
        o.entry = *found;
        o.collisions = hashCollisions;
        o.stampMoves = KeyStampDFPN(key, SENTE) - stampBefore;
        o.mark.stamp -= stampBefore;
        return o;
    };
    const Outcome store = run(false), over = run(true);
    EXPECT_EQ(store.collisions, 2u);
    EXPECT_EQ(over.collisions, store.collisions);
    EXPECT_EQ(over.mark.entry, store.mark.entry);
    EXPECT_EQ(over.mark.collisions, store.mark.collisions);
    EXPECT_EQ(over.mark.stamp, store.mark.stamp);
    EXPECT_EQ(over.stampMoves, store.stampMoves);
    EXPECT_EQ(std::memcmp(&over.entry, &store.entry, sizeof(DFPNVal)), 0);
    EXPECT_EQ(store.entry.pn, 0);
    EXPECT_EQ(store.entry.depth, 2);  // the first ply stays
}

// Fills the twelve head slots of `low` with keys of other high words.
void FillHead(uint32_t low, int firstTag) {
    for (int i = 0; i < 12; ++i) StoreOpen(Key(0x100 + firstTag + i, low), PAWN, 5, 5, 1);
}

TEST_F(DfpnHash, AFullHeadReplacesTheFirstUnprovedLoneEntryThatLosesTheComparison) {
    const uint32_t low = 0x20000;
    FillHead(low, 0);
    ZeroCounters();
    DFPNVal* s = &HashS[low];
    // slot 0 proved, slot 1 has a successor, slot 2 is as shallow and as far as the new one,
    // slot 3 is disproved and deeper: slot 3 is taken.
    s[0].pn = 0;
    s[0].dn = DFPN_INFINITE;
    s[7].NextEntry = 12345;
    s[14].depth = 1;
    s[14].pn = 2;
    s[14].dn = 2;
    s[21].pn = DFPN_INFINITE;
    s[21].dn = 0;
    s[21].depth = 4;
    const Kyokumen key = Key(0x999, low);
    StoreDFPN(key, GOLD, HAND_NONE, HAND_NONE, 2, 2, 1, Te(0), SENTE);
    ExpectCounters(0, 0, 12, 1, 0);
    EXPECT_EQ(s[21].Kyokumen, key);
    EXPECT_EQ(s[21].Mochigoma, GOLD);
    EXPECT_EQ(s[21].pn, 2);
    EXPECT_EQ(s[21].depth, 1);
    EXPECT_EQ(s[21].NextEntry, -1);
    EXPECT_EQ(FindHeadDFPN(key, SENTE), &s[21]);
}

TEST_F(DfpnHash, AReplacementCandidateNeedsOneWeakerNumber) {
    struct Case {
        int depth, pn, dn;  // of the stored entry; the new result is depth 3, pn 4, dn 4
        bool replaced;
    } cases[] = {
        {3, 4, 4, false}, {4, 4, 4, true},  {3, 3, 4, true},
        {3, 4, 3, true},  {2, 9, 9, false}, {3, 4, DFPN_INFINITE, false},
        {5, 0, 4, false},  // proved
    };
    dfpnFullTableStores = 1;  // the diagnostic is tested below
    for (const Case& c : cases) {
        ClearHashDFPN();
        ZeroCounters();
        const uint32_t low = 0x30000;
        FillHead(low, 0);
        for (int i = 0; i < 12; ++i) {
            HashS[low + 7 * i].pn = 0;  // all proved but the first
            HashS[low + 7 * i].dn = DFPN_INFINITE;
        }
        HashS[low].depth = c.depth;
        HashS[low].pn = c.pn;
        HashS[low].dn = c.dn;
        StoreOpen(Key(0x999, low), GOLD, 4, 4, 3);
        EXPECT_EQ(hashReplacements, c.replaced ? 1u : 0u) << c.depth << " " << c.pn << " " << c.dn;
        EXPECT_EQ(hashOverflows, c.replaced ? 0u : 1u);
    }
}

TEST_F(DfpnHash, AFullHeadOverflowsAndPrintsTheDiagnosticOncePerRun) {
    const uint32_t low = 0x40000;
    FillHead(low, 0);
    for (int i = 0; i < 12; ++i) {
        HashS[low + 7 * i].pn = 0;
        HashS[low + 7 * i].dn = DFPN_INFINITE;
        HashS[low + 7 * i].PP = GOLD;
    }
    HashS[low + 7].NextEntry = 77;
    ZeroCounters();
    dfpnFullTableStores = 0;
    const Kyokumen key = Key(0xDEAD, low);

    testing::internal::CaptureStdout();
    StoreDFPN(key, GOLD + PAWN, SILVER, HAND_NONE, 3, 1, 6, Te(0), SENTE);
    std::string out = testing::internal::GetCapturedStdout();
    ExpectCounters(0, 0, 12, 0, 1);
    EXPECT_EQ(FindHeadDFPN(key, SENTE), nullptr);

    // The first line is the elapsed time, "%6.4fs".
    size_t eol = out.find('\n');
    ASSERT_NE(eol, std::string::npos);
    double seconds = -1;
    char unit = 0;
    EXPECT_EQ(std::sscanf(out.substr(0, eol).c_str(), "%lf%c", &seconds, &unit), 2);
    EXPECT_EQ(unit, 's');
    std::string expected =
        "SorG= 0, index= 262144, Kyokumen:0000dead00040000, Mochigoma:00100001, PP=00010000, "
        "DP=FFFFFFFF, pn=3, dn=1, depth=6\n"
        "  index= 262144, Kyokumen:0000010000040000, Mochigoma:00000001, PP=00100000, "
        "DP=FFFFFFFF, pn=0, dn=987654321, depth=1, NextEntry=-1\n"
        "  index= 262151, Kyokumen:0000010100040000, Mochigoma:00000001, PP=00100000, "
        "DP=FFFFFFFF, pn=0, dn=987654321, depth=1, NextEntry=77\n";
    for (int i = 2; i < 12; ++i) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "  index=%7d, Kyokumen:%016llx, Mochigoma:00000001, PP=00100000, "
                      "DP=FFFFFFFF, pn=0, dn=987654321, depth=1, NextEntry=-1\n",
                      int(low + 7 * i), (unsigned long long)Key(0x100 + i, low));
        expected += line;
    }
    expected += "\n";
    EXPECT_EQ(out.substr(eol + 1), expected);
    EXPECT_EQ(dfpnFullTableStores, 1u);

    // Later full stores of the run only count, even in a new solve.
    ZeroCounters();
    testing::internal::CaptureStdout();
    StoreOpen(key, GOLD, 3, 1, 6);
    StoreOpen(Key(0xBEEF, low), GOLD, 3, 1, 6);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ExpectCounters(0, 0, 24, 0, 2);
}

TEST_F(DfpnHash, AFullChainOverflowsWithOneMessagePerSolve) {
    const Kyokumen key = Key(13, 0x50000);
    StoreOpen(key, GOLD, 2, 2, 1);
    for (int j = 0; j < 15; ++j) Occupy(HashS, ChainSlot(key, PAWN, j), j);
    tsume_nodes = 1234;
    dfpnFullTableStores = 0;

    testing::internal::CaptureStdout();
    StoreOpen(key, PAWN, 3, 3, 2);
    StoreProved(key, PAWN, PAWN, 2);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("OVER MAX(", 0), 0u) << out;
    EXPECT_EQ(out.size() - out.find("s), tsume_nodes=1234\n"), 21u) << out;
    EXPECT_EQ(out.find('\n'), out.size() - 1);
    ExpectCounters(0, 0, 0, 0, 2);
    EXPECT_EQ(dfpnFullTableStores, 0u);  // the head was not full
    EXPECT_EQ(FindExactDFPN(key, PAWN, SENTE), nullptr);
    EXPECT_EQ(HashS[HeadSlot(key, 0)].NextEntry, -1);

    ZeroCounters();  // a new solve reports again
    testing::internal::CaptureStdout();
    StoreOpen(key, PAWN, 3, 3, 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("OVER MAX(", 0), 0u);
}

TEST_F(DfpnHash, AnotherKeysEntryInsideAChainIsNeverOverwritten) {
    // Key a's chain ends in slot y; key b, whose head slots are all taken, replaces that
    // lone unproved tail. A later store of a with b's hand must leave b's entry alone.
    const Kyokumen a = Key(14, 0x60000);
    StoreOpen(a, GOLD, 2, 2, 1);
    StoreOpen(a, SILVER, 2, 2, 9);
    const uint32_t y = ChainSlot(a, SILVER, 0);
    ASSERT_EQ(HashS[HeadSlot(a, 0)].NextEntry, int(y));
    for (int i = 1; i < 12; ++i) Occupy(HashS, (y + 7 * i) & MASK, i);
    const Kyokumen b = Key(15, y);
    StoreOpen(b, PAWN, 3, 3, 2);
    ASSERT_EQ(hashReplacements, 1u);
    ASSERT_EQ(HashS[y].Kyokumen, b);

    StoreProved(a, PAWN, PAWN, 4);  // solved: would swap with the tail, which is b's
    EXPECT_EQ(HashS[y].Kyokumen, b);
    EXPECT_EQ(HashS[y].pn, 3);
    EXPECT_EQ(HashS[y].depth, 2);
    EXPECT_EQ(FindHeadDFPN(b, SENTE), &HashS[y]);
    DFPNVal* ap = FindExactDFPN(a, PAWN, SENTE);
    ASSERT_NE(ap, nullptr);
    EXPECT_EQ(ap->depth, 4);
    EXPECT_EQ(HashS[y].NextEntry, int(ap - HashS));

    StoreOpen(a, PAWN, 7, 7, 5);  // in place on a's own entry, past b's
    EXPECT_EQ(ap->pn, 7);
    EXPECT_EQ(HashS[y].pn, 3);
    EXPECT_EQ(Check(b, PAWN).pn, 3);
    EXPECT_EQ(Check(a, PAWN).pn, 7);
}

TEST_F(DfpnHash, InconsistentStoresAreReportedOncePerRun) {
    struct Case {
        Mochigoma pp, dp;
        int pn, dn;
        const char* line;
    } cases[] = {
        {HAND_NONE, HAND_NONE, 0, DFPN_INFINITE,
         "SorG=16, Kyokumen:00000010deadbeef, Mochigoma:00100001, PP=ffffffff, DP=ffffffff, "
         "pn=0, dn=987654321, depth=2\n"},
        {GOLD, HAND_NONE, 5, 6,
         "SorG=16, Kyokumen:00000010deadbeef, Mochigoma:00100001, PP=00100000, DP=ffffffff, "
         "pn=5, dn=6, depth=2\n"},
        {HAND_NONE, HAND_NONE, DFPN_INFINITE, 0,
         "SorG=16, Kyokumen:00000010deadbeef, Mochigoma:00100001, PP=ffffffff, DP=ffffffff, "
         "pn=987654321, dn=0, depth=2\n"},
        {HAND_NONE, PAWN, 5, 6,
         "SorG=16, Kyokumen:00000010deadbeef, Mochigoma:00100001, PP=ffffffff, DP=00000001, "
         "pn=5, dn=6, depth=2\n"},
        {HAND_NONE, HAND_NONE, 0, 0,  // both tests fail: still one line
         "SorG=16, Kyokumen:00000010deadbeef, Mochigoma:00100001, PP=ffffffff, DP=ffffffff, "
         "pn=0, dn=0, depth=2\n"},
    };
    const Kyokumen key = Key(0x10, 0xDEADBEEF);
    for (const Case& c : cases) {
        ClearHashDFPN();
        dfpnConsistencyReport = true;
        testing::internal::CaptureStdout();
        StoreProved(key, GOLD + PAWN, GOLD, 1, GOTE);  // consistent: silent
        StoreDFPN(key, GOLD + PAWN, c.pp, c.dp, c.pn, c.dn, 2, Te(0), GOTE);
        StoreDFPN(key, GOLD + PAWN, c.pp, c.dp, c.pn, c.dn, 2, Te(0), GOTE);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
        EXPECT_FALSE(dfpnConsistencyReport);
        DFPNVal* e = FindExactDFPN(key, GOLD + PAWN, GOTE);  // stored all the same
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->pn, c.pn);
        EXPECT_EQ(e->PP, c.pp);
    }
}

namespace {

bool TablesAreZero() {
    for (const DFPNVal* table : {HashS, HashG}) {
        const uint32_t* words = reinterpret_cast<const uint32_t*>(table);
        constexpr size_t count = DFPN_TABLE_SIZE * sizeof(DFPNVal) / sizeof(uint32_t);
        for (size_t i = 0; i < count; ++i)
            if (words[i] != 0) return false;
    }
    // The head-search masks must not keep bits of cleared entries either.
    for (const uint16_t* homes : {homesS, homesG})
        for (size_t i = 0; i < DFPN_TABLE_SIZE; ++i)
            if (homes[i] != 0) return false;
    for (const uint64_t* occupied : dfpnBits.occupiedHomes)
        for (size_t i = 0; i < DFPN_TABLE_SIZE / 64; ++i)
            if (occupied[i] != 0) return false;
    return true;
}

}  // namespace

// Clearing costs only what was filled, but must leave every word zero: after a few stores
// (a chain, a solved entry moved ahead of the tail) and after filling more than an eighth.
TEST_F(DfpnHash, ClearLeavesEveryWordZero) {
    const Kyokumen key = Key(9, 0x9000);
    StoreOpen(key, GOLD, 3, 4, 1);
    StoreOpen(key, PAWN, 3, 4, 2);
    StoreDisproved(key, SILVER, GOLD, 2);
    StoreDisproved(Key(10, 0x9100), GOLD, PAWN, 1);
    ClearHashDFPN();
    EXPECT_TRUE(TablesAreZero());
    EXPECT_EQ(FindHeadDFPN(key, SENTE), nullptr);

    for (uint32_t i = 0; i < DFPN_TABLE_SIZE / 6; ++i) {
        StoreDFPN(Key(i + 1, i * 5), GOLD, HAND_NONE, HAND_NONE, 1, 1, 0, Te(0), SENTE);
        StoreDFPN(Key(i + 1, i * 5), PAWN, HAND_NONE, HAND_NONE, 1, 1, 0, Te(0), GOTE);
    }
    ClearHashDFPN();
    EXPECT_TRUE(TablesAreZero());
    StoreOpen(key, GOLD, 3, 4, 1);
    EXPECT_EQ(Check(key, GOLD).pn, 3);  // the cleared tables take new entries normally
    // A slot filled before the clear counts as empty again: the entry takes its first slot.
    EXPECT_EQ(FindHeadDFPN(key, SENTE), &HashS[HeadSlot(key, 0)]);
    ClearHashDFPN();
    testing::internal::CaptureStdout();
    HashStatsDFPN();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("HashS use  0/1048576"), std::string::npos);
}

TEST_F(DfpnHash, StatisticsOfEmptyTables) {
    testing::internal::CaptureStdout();
    HashStatsDFPN();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "HashS use  0/1048576(0.000000%), Entry max length=0, terminator=0\n"
              "   Tsumi   0/0(0.000000%)...NG=0\n"
              "   Futsumi 0/0(0.000000%)...NG=0\n"
              "HashG use 0/1048576(0.000000%), Entry max length=0, terminator=0\n"
              "   Tsumi   0/0(0.000000%)...NG=0\n"
              "   Futsumi 0/0(0.000000%)...NG=0\n");
}

TEST_F(DfpnHash, StatisticsCountChainsAndSolvedEntries) {
    const Kyokumen key = Key(16, 0x70000);
    StoreOpen(key, GOLD, 2, 2, 1);
    StoreProved(key, PAWN, PAWN, 1);
    StoreDisproved(key, SILVER, HAND_NONE, 1);  // no disproof pieces: one NG
    StoreProved(Key(17, 0x70001), 0, HAND_NONE, 1, GOTE);
    StoreOpen(Key(18, 0x70002), 0, 1, 1, 1, GOTE);
    testing::internal::CaptureStdout();
    HashStatsDFPN();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "HashS use  3/1048576(0.000286%), Entry max length=2, terminator=1\n"
              "   Tsumi   1/3(33.333333%)...NG=0\n"
              "   Futsumi 1/3(33.333333%)...NG=1\n"
              "HashG use 2/1048576(0.000191%), Entry max length=0, terminator=2\n"
              "   Tsumi   1/2(50.000000%)...NG=1\n"
              "   Futsumi 0/2(0.000000%)...NG=0\n");
}

TEST_F(DfpnHash, ZeroCountersResetsEveryCounterAndTheClockBase) {
    hashHits = superiorHits = hashCollisions = hashReplacements = hashOverflows = 3;
    tsume_nodes = 4;
    tsumePlyNodes[0] = tsumePlyNodes[TSUME_PLY_SLOTS - 1] = 5;
    called_Board_MateDFPN = called_Board_CheckMateDFPN = called_Board_AntiCheckMateDFPN = 6;
    called_Board_CalcMinDFPN = called_Board_CalcSumDFPN = 6;
    called_Board_SelectBestCheck = called_Board_SelectBestAntiCheck = 6;
    solveStartClock = -100000;
    ZeroCounters();
    ExpectCounters(0, 0, 0, 0, 0);
    EXPECT_EQ(tsume_nodes, 0u);
    EXPECT_EQ(tsumePlyNodes[0] + tsumePlyNodes[TSUME_PLY_SLOTS - 1], 0u);
    EXPECT_EQ(called_Board_MateDFPN + called_Board_CheckMateDFPN + called_Board_AntiCheckMateDFPN +
                  called_Board_CalcMinDFPN + called_Board_CalcSumDFPN +
                  called_Board_SelectBestCheck + called_Board_SelectBestAntiCheck,
              0u);
    EXPECT_NE(solveStartClock, -100000);
    EXPECT_GE(MilliClock(), solveStartClock);
}

}  // namespace
