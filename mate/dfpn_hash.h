// The df-pn transposition tables: one for sente to move (HashS), one for gote (HashG).
// A position is its Kyokumen key plus the hand of the side to move; entries of one key with
// different hands are chained so that a lookup can use a better or worse hand.
#ifndef KAZANE_MATE_DFPN_HASH_H
#define KAZANE_MATE_DFPN_HASH_H

#include <cstdint>

#include "board/shogi.h"
#include "mate/counters.h"
#include "mate/mate.h"

// Ten 32-bit words. Key 0 marks an empty slot, so a position with key 0 is never found.
struct DFPNVal {
    ::Kyokumen Kyokumen;    // position key without hands
    int32_t NextEntry;      // next entry of the same key in this table, -1 = none
    ::Mochigoma Mochigoma;  // hand of the side to move
    ::Mochigoma PP;         // proof pieces (attacker hand that suffices), HAND_NONE = none
    ::Mochigoma DP;         // disproof pieces (defender hand), HAND_NONE = none
    int32_t pn;             // 0 = proved
    int32_t dn;             // 0 = disproved
    int32_t depth;          // ply at which the position was first stored
    Te BestTe;              // proving move when proved from the children's entries, else 0
};
static_assert(sizeof(DFPNVal) == 40, "an entry is ten words");

constexpr int DFPN_TABLE_SIZE = 0x100000;  // entries per table; the index is 20 bits
typedef DFPNVal DFPNTbl[DFPN_TABLE_SIZE];

extern DFPNTbl HashS;
extern DFPNTbl HashG;

// The small arrays beside the tables that lookups and stores read at random, in one record so
// that one large page maps them all. Index 0 belongs to HashS, 1 to HashG.
// - keyStamps: by the low bits of the key (see KeyStampDFPN below); keys sharing a stamp only
//   cost a lookup more.
// - occupiedHomes: a bit per home (the low 20 bits of a key), set exactly when its mask in
//   homesS or homesG is not zero. The masks are too large for the nearer caches; these bits
//   are not.
// - used: a bit per slot, set when it holds an entry.
// The record fills one large page exactly (its alignment pads it).
constexpr uint32_t DFPN_STAMP_MASK = 0x3FFF;
struct alignas(1 << 21) DFPNBits {
    uint32_t keyStamps[2][DFPN_STAMP_MASK + 1];
    uint64_t occupiedHomes[2][DFPN_TABLE_SIZE / 64];
    uint64_t used[2][DFPN_TABLE_SIZE / 64];
};
extern DFPNBits dfpnBits;

// Once-per-run reports of StoreDFPN. Both live for the whole run and are never reset by the
// search; they are plain data so a test can restore them.
extern bool dfpnConsistencyReport;    // on at start; the first inconsistent store turns it off
extern uint64_t dfpnFullTableStores;  // stores whose twelve head slots all held other keys

// Zeroes both tables. Counters are the driver's to reset.
void ClearHashDFPN();
// Says the tables are still as the process started, all zero, with their pages brought in:
// the first clear then has nothing to zero.
void MarkFreshTablesDFPN();

// The head entry of key in the table of side (SENTE or GOTE), or nullptr.
DFPNVal* FindHeadDFPN(Kyokumen key, int side);
// The entry of exactly this key and hand, or nullptr; a find counts one hit.
DFPNVal* FindExactDFPN(Kyokumen key, Mochigoma hand, int side);

// Node lookups; hand is that of the side to move (the attacker's for LookupCheckDFPN, the
// defender's for LookupAntiCheckDFPN). *pn and *dn are always written; *depth (the caller's
// ply on entry) becomes the entry's depth only when an exact-hand entry is met. Returns the
// deciding entry (proved or disproved, possibly of another hand), else the exact-hand entry,
// else nullptr.
DFPNVal* LookupCheckDFPN(Kyokumen key, Mochigoma hand, int side, int* pn, int* dn, int* depth);
DFPNVal* LookupAntiCheckDFPN(Kyokumen key, Mochigoma hand, int side, int* pn, int* dn, int* depth);

// The same lookups, leaving the counting of their hits to the caller (dfpn_hash_inline.h).
constexpr uint64_t HIT = 1, SUPERIOR_HIT = HIT | uint64_t(1) << 32;
struct DFPNLookup {
    DFPNVal* entry;
    uint64_t hits;
};
// Adds packed hits to the counters. A search pass adds up fewer than 2^32 hits, so the halves
// never carry into each other.
inline void CountHitsDFPN(uint64_t hits) {
    hashHits += uint32_t(hits);
    superiorHits += uint32_t(hits >> 32);
}

// Stores one result. A full table drops it (counted in hashOverflows).
void StoreDFPN(Kyokumen key, Mochigoma hand, Mochigoma PP, Mochigoma DP, int pn, int dn, int depth,
               Te bestTe, int side);

// A search node stores its position when it starts and again when it returns. The first store
// leaves a mark: where the entry is, the collisions its head search counted, and the stamp and
// epoch after it. While they have not moved, a store of the same key and hand would walk the
// same way to the same entry, so StoreAgainDFPN updates it in place, with the same counts.
struct DFPNStoreMark {
    DFPNVal* entry;  // nullptr: the store found no place
    uint32_t collisions, stamp, epoch;
};
void StoreDFPN(Kyokumen key, Mochigoma hand, Mochigoma PP, Mochigoma DP, int pn, int dn, int depth,
               Te bestTe, int side, DFPNStoreMark* mark);

// The same, for a key and hand whose entry a lookup met with nothing stored since: the head
// search and the chain walk would end on that entry, which is updated in place.
void StoreOverDFPN(DFPNVal* entry, Kyokumen key, Mochigoma hand, Mochigoma PP, Mochigoma DP,
                   int pn, int dn, int depth, Te bestTe, int side, DFPNStoreMark* mark);

// What a lookup reads can only have changed when the stamp of its key (per side) or the global
// epoch moved since: every store touches the stamps of the keys whose chains it changes, and
// rare changes that may reach any chain (replacements, clearing) move the epoch. The search
// uses this to reuse lookups of children whose entries did not change.
extern uint32_t dfpnGlobalEpoch;

// A store of a key and hand that already has its entry: the result goes in, the first ply
// and the chain link stay.
inline void UpdateResultDFPN(DFPNVal* e, Mochigoma PP, Mochigoma DP, int pn, int dn, Te bestTe) {
    e->PP = PP;
    e->DP = DP;
    e->pn = pn;
    e->dn = dn;
    e->BestTe = bestTe;
}

inline uint32_t KeyStampDFPN(Kyokumen key, int side) {
    return dfpnBits.keyStamps[side == SENTE ? 0 : 1][uint32_t(key) & DFPN_STAMP_MASK];
}
// The same as StoreDFPN of the marked key and hand. A store that is to report an inconsistent
// result goes the long way.
inline void StoreAgainDFPN(const DFPNStoreMark& mark, Kyokumen key, Mochigoma hand, Mochigoma PP,
                           Mochigoma DP, int pn, int dn, int depth, Te bestTe, int side) {
    uint32_t& stamp = dfpnBits.keyStamps[side == SENTE ? 0 : 1][uint32_t(key) & DFPN_STAMP_MASK];
    const bool reports =
        dfpnConsistencyReport && ((PP == HAND_NONE) == (pn == 0) || (DP == HAND_NONE) == (dn == 0));
    if (mark.entry == nullptr || mark.epoch != dfpnGlobalEpoch || mark.stamp != stamp || reports) {
        StoreDFPN(key, hand, PP, DP, pn, dn, depth, bestTe, side);
        return;
    }
    // Nothing on the way to the entry changed: the head search would count the same
    // collisions and the chain walk would end on the same entry, updated in place.
    hashCollisions += mark.collisions;
    ++stamp;
    UpdateResultDFPN(mark.entry, PP, DP, pn, dn, bestTe);
}

// For a caller that changes an entry's fields itself (the search lowers depths).
void NoteChangedDFPN(const DFPNVal* entry, int side);

// Per home slot (the low 20 bits of a key): which of its twelve head slots hold keys of that
// home. The head search of a lookup reads this word first.
extern uint16_t homesS[DFPN_TABLE_SIZE], homesG[DFPN_TABLE_SIZE];

// The occupied-home bits of the table of side, for MayHoldDFPN: a pass over the children of
// one node takes them once.
inline const uint64_t* OccupiedHomesDFPN(int side) {
    return dfpnBits.occupiedHomes[side == SENTE ? 0 : 1];
}
// False when the table whose bits these are holds no entry of key, so that a lookup would find
// nothing: no key of this home sits in its head slots.
inline bool MayHoldDFPN(const uint64_t* occupiedHomes, Kyokumen key) {
    const uint32_t h = uint32_t(key) & (DFPN_TABLE_SIZE - 1);
    return (occupiedHomes[h >> 6] >> (h & 63)) & 1;
}

// Starts loading what a store of key reads first: its home mask and its first head slot.
// Always inlined: GCC may take a separate function that only prefetches for one without effect
// and drop its calls.
__attribute__((always_inline)) inline void PrefetchEntryDFPN(Kyokumen key, int side) {
    const uint32_t x = uint32_t(key) & (DFPN_TABLE_SIZE - 1);
    __builtin_prefetch(&(side == SENTE ? homesS : homesG)[x]);
    __builtin_prefetch(&(side == SENTE ? HashS : HashG)[x]);
}

// Prints the fill, chain and solved-entry statistics of both tables.
void HashStatsDFPN();

#endif  // KAZANE_MATE_DFPN_HASH_H
