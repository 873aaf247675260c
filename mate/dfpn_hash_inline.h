// Inline bodies of the node lookups, shared by dfpn_hash.cpp and the search, whose passes
// make millions of them: inlined there, a lookup passes nothing through memory.
#ifndef KAZANE_MATE_DFPN_HASH_INLINE_H
#define KAZANE_MATE_DFPN_HASH_INLINE_H

#include "mate/dfpn_hash.h"

// One side's table and its home masks, chosen once by a caller that makes many lookups.
struct DFPNSideTable {
    DFPNVal* table;
    const uint16_t* homes;
};
inline DFPNSideTable SideTableDFPN(int side) {
    return side == SENTE ? DFPNSideTable{HashS, homesS} : DFPNSideTable{HashG, homesG};
}

// The first head-sequence slot holding key, or -1.
inline int HeadIndexDFPN(DFPNSideTable t, Kyokumen key) {
    if (key == 0) return -1;  // would match every empty slot
    // Most keys sit in their home slot, the first of the sequence: found there, the key needs
    // no read of the home mask, whose bit for that slot is then set anyway.
    const DFPNVal* table = t.table;
    const uint32_t h = uint32_t(key) & (DFPN_TABLE_SIZE - 1);
    if (table[h].Kyokumen == key) return int(h);
    const uint16_t* homes = t.homes;
    for (uint32_t m = homes[h] & ~1u; m != 0; m &= m - 1) {
        const uint32_t x = (uint32_t(key) + 7u * __builtin_ctz(m)) & (DFPN_TABLE_SIZE - 1);
        if (table[x].Kyokumen == key) return int(x);
    }
    return -1;
}
inline int HeadIndexDFPN(const DFPNVal* table, Kyokumen key) {
    return HeadIndexDFPN(SideTableDFPN(table == HashS ? SENTE : GOTE), key);
}

namespace dfpn_detail {

inline int Max(int a, int b) {
    return a > b ? a : b;
}

inline DFPNVal* Proved(DFPNVal* e, int* pn, int* dn) {
    *pn = 0;
    *dn = DFPN_INFINITE;
    return e;
}

inline DFPNVal* Disproved(DFPNVal* e, int* pn, int* dn) {
    *pn = DFPN_INFINITE;
    *dn = 0;
    return e;
}

// A set that is not recorded covers nothing: HAND_NONE would otherwise read as a set that
// every hand covers (hand + 1 borrows nowhere) and prove or disprove any hand.
inline bool CoversSet(Mochigoma hand, Mochigoma set) {
    return set != HAND_NONE && HandCovers(hand, set);
}

}  // namespace dfpn_detail

// The node lookups (LookupCheckDFPN, LookupAntiCheckDFPN), leaving the counting of their hits
// to the caller: the search keeps them with its record of the lookup. Hits are packed, hashHits
// in the low half and superiorHits in the high half; a superiority hit counts in both. GCC's
// size estimate would keep them out of line.
[[gnu::always_inline]] inline DFPNLookup LookupCheckCountedDFPN(Kyokumen key, Mochigoma hand,
                                                                DFPNSideTable t, int* pn, int* dn,
                                                                int* depth) {
    DFPNVal* table = t.table;
    int rpn = -1, rdn = -1;
    DFPNVal* result = nullptr;
    uint64_t hits = 0;
    for (int x = HeadIndexDFPN(t, key); x >= 0; x = table[x].NextEntry) {
        DFPNVal* e = &table[x];
        if (e->Kyokumen != key) continue;
        if (e->Mochigoma == hand) {
            hits += HIT;
            *depth = e->depth;
            if (e->pn == 0) return {dfpn_detail::Proved(e, pn, dn), hits};
            if (e->dn == 0) return {dfpn_detail::Disproved(e, pn, dn), hits};
            rpn = e->pn;
            rdn = dfpn_detail::Max(rdn, e->dn);
            result = e;
        } else if (HandCovers(hand, e->Mochigoma) ||
                   (e->pn == 0 && dfpn_detail::CoversSet(hand, e->PP))) {
            // At least the stored attacker's hand, or at least what its proof needed.
            hits += SUPERIOR_HIT;
            if (e->pn == 0) return {dfpn_detail::Proved(e, pn, dn), hits};
            if (e->dn < DFPN_LIMIT) rdn = dfpn_detail::Max(rdn, e->dn);
        } else if (HandCovers(e->Mochigoma, hand)) {
            // The stored attacker had at least as much and failed. Disproof pieces describe the
            // defender's hand, so they cannot be compared with the attacker's hand here.
            hits += SUPERIOR_HIT;
            if (e->dn == 0) return {dfpn_detail::Disproved(e, pn, dn), hits};
        }
    }
    if (rpn < 0) rpn = 1;
    if (result == nullptr && rdn <= 0) rdn = 1;
    *pn = rpn;
    *dn = rdn;
    return {result, hits};
}

[[gnu::always_inline]] inline DFPNLookup LookupAntiCheckCountedDFPN(Kyokumen key, Mochigoma hand,
                                                                    DFPNSideTable t, int* pn,
                                                                    int* dn, int* depth) {
    DFPNVal* table = t.table;
    int rpn = -1, rdn = -1;
    DFPNVal* result = nullptr;
    uint64_t hits = 0;
    for (int x = HeadIndexDFPN(t, key); x >= 0; x = table[x].NextEntry) {
        DFPNVal* e = &table[x];
        if (e->Kyokumen != key) continue;
        if (e->Mochigoma == hand) {
            hits += HIT;
            *depth = e->depth;
            if (e->pn == 0) return {dfpn_detail::Proved(e, pn, dn), hits};
            // A disproved exact entry shows as dn 0 after the walk.
            rpn = dfpn_detail::Max(rpn, e->pn);
            rdn = e->dn;
            result = e;
        } else if (HandCovers(e->Mochigoma, hand)) {
            // The stored defender had at least as much and was mated.
            hits += SUPERIOR_HIT;
            if (e->pn == 0) return {dfpn_detail::Proved(e, pn, dn), hits};
        } else if (HandCovers(hand, e->Mochigoma)) {
            hits += SUPERIOR_HIT;
            if (e->dn == 0) return {dfpn_detail::Disproved(e, pn, dn), hits};
        }
    }
    if (result == nullptr && rpn <= 0) rpn = 1;
    if (rdn < 0) rdn = 1;
    *pn = rpn;
    *dn = rdn;
    return {result, hits};
}

#endif  // KAZANE_MATE_DFPN_HASH_INLINE_H
