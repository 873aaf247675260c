#include "dfpn_hash.h"

#include <cinttypes>
#include <cstring>

#include "base/clock.h"
#include "base/memory.h"
#include "base/output.h"
#include "mate/counters.h"
#include "mate/dfpn_hash_inline.h"

// Aligned to large-page boundaries so that the tables can sit on large pages.
alignas(1 << 21) DFPNTbl HashS;
alignas(1 << 21) DFPNTbl HashG;

bool dfpnConsistencyReport = true;
uint32_t dfpnGlobalEpoch = 0;
DFPNBits dfpnBits;
uint64_t dfpnFullTableStores = 0;

namespace {

constexpr uint32_t INDEX_MASK = DFPN_TABLE_SIZE - 1;
constexpr int HEAD_SLOTS = 12;
constexpr int CHAIN_SLOTS = 15;
constexpr int NO_ENTRY = -1;

// Beside each table: a bit per slot telling whether it is filled, small enough to stay in
// the nearer caches, so that a store finds empty slots without reading scattered entries; the
// home masks, so that a head search reads one word; and the list of filled slots, so that
// clearing costs what the last solve touched.
struct TableSide {
    DFPNVal* table;
    uint64_t* used;
    uint16_t* homes;
    uint64_t* occupiedHomes;
    uint32_t* filled;
    uint32_t* filledCount;
};

}  // namespace

// Read at random by every lookup and store: on large pages too, or their page-table walks
// would cost as much as the reads.
alignas(1 << 21) uint16_t homesS[DFPN_TABLE_SIZE];
alignas(1 << 21) uint16_t homesG[DFPN_TABLE_SIZE];

namespace {

uint32_t filledS[DFPN_TABLE_SIZE], filledG[DFPN_TABLE_SIZE];
uint32_t filledCountS = 0, filledCountG = 0;

inline DFPNVal* TableOf(int side) {
    return side == SENTE ? HashS : HashG;
}

inline TableSide SideOf(const DFPNVal* table) {
    return table == HashS
               ? TableSide{HashS, dfpnBits.used[0], homesS, dfpnBits.occupiedHomes[0], filledS,
                           &filledCountS}
               : TableSide{HashG, dfpnBits.used[1], homesG, dfpnBits.occupiedHomes[1], filledG,
                           &filledCountG};
}

inline bool Used(const uint64_t* used, uint32_t x) {
    return (used[x >> 6] >> (x & 63)) & 1;
}

inline uint32_t HeadSlot(Kyokumen key, int i) {
    return (uint32_t(key) + 7u * i) & INDEX_MASK;
}

// The home mask of a home slot h (the low 20 bits of a key) has bit i set when head slot i of
// h holds an entry whose key has home h. Only those slots can hold a key of home h, so a head
// search looks at them alone, in the order of the head sequence.
inline uint16_t HomeBit(Kyokumen key, uint32_t x) {
    const uint32_t distance = (x - uint32_t(key)) & INDEX_MASK;
    return distance % 7 == 0 && distance / 7 < HEAD_SLOTS ? uint16_t(1u << (distance / 7)) : 0;
}

// Marks every lookup of key as possibly changed.
inline void Touch(const DFPNVal* table, Kyokumen key) {
    if (key != 0) ++dfpnBits.keyStamps[table == HashS ? 0 : 1][uint32_t(key) & DFPN_STAMP_MASK];
}

// Every change of the key held by a slot goes through here; `old` is the key the slot holds.
inline void ReplaceSlotKey(DFPNVal* table, DFPNVal* e, Kyokumen old, Kyokumen key) {
    TableSide t = SideOf(table);
    uint32_t x = uint32_t(e - table);
    if (old == 0 && key != 0) t.filled[(*t.filledCount)++] = x;
    Touch(table, old);
    Touch(table, key);
    if (old != 0) {
        const uint32_t h = uint32_t(old) & INDEX_MASK;
        t.homes[h] &= ~HomeBit(old, x);
        if (t.homes[h] == 0) t.occupiedHomes[h >> 6] &= ~(uint64_t(1) << (h & 63));
    }
    if (key != 0) {
        const uint32_t h = uint32_t(key) & INDEX_MASK;
        t.homes[h] |= HomeBit(key, x);
        if (t.homes[h] != 0) t.occupiedHomes[h >> 6] |= uint64_t(1) << (h & 63);
    }
    e->Kyokumen = key;
    if (key != 0)
        t.used[x >> 6] |= uint64_t(1) << (x & 63);
    else
        t.used[x >> 6] &= ~(uint64_t(1) << (x & 63));
}

inline void SetSlotKey(DFPNVal* table, DFPNVal* e, Kyokumen key) {
    ReplaceSlotKey(table, e, e->Kyokumen, key);
}

// A slot whose used bit is clear holds key 0: filling it needs no read of the slot, whose
// line may still be on its way.
inline void FillSlotKey(DFPNVal* table, DFPNVal* e, Kyokumen key) {
    ReplaceSlotKey(table, e, 0, key);
}

inline void WriteFields(DFPNVal* e, Mochigoma hand, Mochigoma PP, Mochigoma DP, int pn, int dn,
                        int depth, Te bestTe, int next) {
    e->NextEntry = next;
    e->Mochigoma = hand;
    e->PP = PP;
    e->DP = DP;
    e->pn = pn;
    e->dn = dn;
    e->depth = depth;
    e->BestTe = bestTe;
}

inline void WriteEntry(DFPNVal* table, DFPNVal* e, Kyokumen key, Mochigoma hand, Mochigoma PP,
                       Mochigoma DP, int pn, int dn, int depth, Te bestTe, int next) {
    SetSlotKey(table, e, key);
    WriteFields(e, hand, PP, DP, pn, dn, depth, bestTe, next);
}

// The same into a slot whose used bit is clear.
inline void WriteEmptyEntry(DFPNVal* table, DFPNVal* e, Kyokumen key, Mochigoma hand,
                            Mochigoma PP, Mochigoma DP, int pn, int dn, int depth, Te bestTe,
                            int next) {
    FillSlotKey(table, e, key);
    WriteFields(e, hand, PP, DP, pn, dn, depth, bestTe, next);
}

double ElapsedSeconds() {
    return (MilliClock() - solveStartClock) * 0.001;
}

void ReportInconsistentStore(Kyokumen key, Mochigoma hand, Mochigoma PP, Mochigoma DP, int pn,
                             int dn, int depth, int side) {
    dfpnConsistencyReport = false;
    Print("SorG=%2d, Kyokumen:%016" PRIx64
          ", Mochigoma:%08x, PP=%08x, DP=%08x, pn=%d, dn=%d, "
          "depth=%d\n",
          side, key, hand, PP, DP, pn, dn, depth);
}

void ReportFullHead(const DFPNVal* table, Kyokumen key, Mochigoma hand, Mochigoma PP, Mochigoma DP,
                    int pn, int dn, int depth, int side) {
    Print("%6.4fs\n", ElapsedSeconds());
    Print("SorG=%2d, index=%7d, Kyokumen:%016" PRIx64
          ", Mochigoma:%08x, PP=%08X, DP=%08X, "
          "pn=%d, dn=%d, depth=%d\n",
          side, int(HeadSlot(key, 0)), key, hand, PP, DP, pn, dn, depth);
    for (int i = 0; i < HEAD_SLOTS; ++i) {
        uint32_t x = HeadSlot(key, i);
        const DFPNVal& e = table[x];
        Print("  index=%7d, Kyokumen:%016" PRIx64
              ", Mochigoma:%08x, PP=%08X, DP=%08X, pn=%d, "
              "dn=%d, depth=%d, NextEntry=%d\n",
              int(x), e.Kyokumen, e.Mochigoma, e.PP, e.DP, e.pn, e.dn, e.depth, e.NextEntry);
    }
    Print("\n");
}

// The key already has its head at slot x: update its entry of this hand or chain a new one.
// Returns the entry of this hand, or nullptr when the table had no room.
DFPNVal* StoreInChain(DFPNVal* table, int x, Kyokumen key, Mochigoma hand, Mochigoma PP,
                      Mochigoma DP, int pn, int dn, int depth, Te bestTe) {
    // A replacement may have left an entry of another key inside the chain; it is walked past
    // and never taken for this position's entry.
    DFPNVal* t = &table[x];
    while (!(t->Mochigoma == hand && t->Kyokumen == key) && t->NextEntry >= 0)
        t = &table[t->NextEntry];
    if (t->Mochigoma == hand && t->Kyokumen == key) {
        Touch(table, key);
        UpdateResultDFPN(t, PP, DP, pn, dn, bestTe);
        return t;
    }

    const uint64_t* used = SideOf(table).used;
    uint32_t s = uint32_t(key) ^ hand;
    for (int j = 0; j < CHAIN_SLOTS; ++j, s += hand + 7) {
        if (Used(used, s & INDEX_MASK)) continue;
        DFPNVal* y = &table[s & INDEX_MASK];
        int yIndex = int(s & INDEX_MASK);
        if ((pn == 0 || dn == 0) && t->Kyokumen == key) {
            // Solved results go ahead of the old tail so that lookups meet them sooner.
            const Kyokumen tailKey = t->Kyokumen;
            FillSlotKey(table, y, tailKey);
            *y = *t;
            WriteEntry(table, t, key, hand, PP, DP, pn, dn, depth, bestTe, yIndex);
            return t;
        } else {
            WriteEmptyEntry(table, y, key, hand, PP, DP, pn, dn, depth, bestTe, t->NextEntry);
            // The tail may be another key's entry left by a replacement: its link is read by
            // the walks of other chains too.
            if (t->Kyokumen != key) ++dfpnGlobalEpoch;
            t->NextEntry = yIndex;
            return y;
        }
    }

    if (hashOverflows == 0)
        Print("OVER MAX(%6.4fs), tsume_nodes=%d\n", ElapsedSeconds(), int(tsume_nodes));
    ++hashOverflows;
    return nullptr;
}

}  // namespace

namespace {

// Zeroes what the filled list names, or everything when most of the table was used.
// The first clear of a run zeroes everything, as every clear once did: that brings the
// tables' pages into memory before any solve is timed.
void ClearTable(const TableSide& t, bool whole) {
    if (whole || *t.filledCount > DFPN_TABLE_SIZE / 8) {
        std::memset(t.table, 0, sizeof(DFPNTbl));
        std::memset(t.used, 0, DFPN_TABLE_SIZE / 8);
        std::memset(t.homes, 0, DFPN_TABLE_SIZE * sizeof(uint16_t));
        std::memset(t.occupiedHomes, 0, DFPN_TABLE_SIZE / 8);
    } else {
        // Every set home bit belongs to a filled slot's key and every used bit to a filled
        // slot, so whole words of them can be zeroed.
        for (uint32_t i = 0; i < *t.filledCount; ++i) {
            DFPNVal& e = t.table[t.filled[i]];
            const uint32_t h = uint32_t(e.Kyokumen) & INDEX_MASK;
            t.homes[h] = 0;
            t.occupiedHomes[h >> 6] = 0;
            std::memset(&e, 0, sizeof(DFPNVal));
            t.used[t.filled[i] >> 6] = 0;
        }
    }
    *t.filledCount = 0;
}

}  // namespace

void NoteChangedDFPN(const DFPNVal* entry, int side) {
    Touch(TableOf(side), entry->Kyokumen);
}

namespace {
bool firstClear = true;
}  // namespace

void MarkFreshTablesDFPN() {
    if (firstClear) firstClear = false;
}

void ClearHashDFPN() {
    ++dfpnGlobalEpoch;
    static bool advised = false;
    if (!advised) {
        AdviseHugePages(HashS, sizeof(HashS));
        AdviseHugePages(HashG, sizeof(HashG));
        AdviseHugePages(homesS, sizeof(homesS));
        AdviseHugePages(homesG, sizeof(homesG));
        AdviseHugePages(&dfpnBits, sizeof(dfpnBits));
        advised = true;
    }
    ClearTable(SideOf(HashS), firstClear);
    ClearTable(SideOf(HashG), firstClear);
    firstClear = false;
}

DFPNVal* FindHeadDFPN(Kyokumen key, int side) {
    DFPNVal* table = TableOf(side);
    int x = HeadIndexDFPN(table, key);
    return x < 0 ? nullptr : &table[x];
}

DFPNVal* FindExactDFPN(Kyokumen key, Mochigoma hand, int side) {
    DFPNVal* table = TableOf(side);
    for (int x = HeadIndexDFPN(table, key); x >= 0; x = table[x].NextEntry) {
        DFPNVal* e = &table[x];
        if (e->Kyokumen == key && e->Mochigoma == hand) {
            ++hashHits;
            return e;
        }
    }
    return nullptr;
}

DFPNVal* LookupCheckDFPN(Kyokumen key, Mochigoma hand, int side, int* pn, int* dn, int* depth) {
    const DFPNLookup r = LookupCheckCountedDFPN(key, hand, SideTableDFPN(side), pn, dn, depth);
    CountHitsDFPN(r.hits);
    return r.entry;
}

DFPNVal* LookupAntiCheckDFPN(Kyokumen key, Mochigoma hand, int side, int* pn, int* dn, int* depth) {
    const DFPNLookup r =
        LookupAntiCheckCountedDFPN(key, hand, SideTableDFPN(side), pn, dn, depth);
    CountHitsDFPN(r.hits);
    return r.entry;
}

namespace {

// A proved result should carry proof pieces and only a proved one; the same for disproof.
inline void CheckConsistency(Kyokumen key, Mochigoma hand, Mochigoma PP, Mochigoma DP, int pn,
                             int dn, int depth, int side) {
    if (dfpnConsistencyReport && (PP == HAND_NONE) == (pn == 0))
        ReportInconsistentStore(key, hand, PP, DP, pn, dn, depth, side);
    if (dfpnConsistencyReport && (DP == HAND_NONE) == (dn == 0))
        ReportInconsistentStore(key, hand, PP, DP, pn, dn, depth, side);
}

// Stores one result; returns the entry of this key and hand when the head search found or
// made its chain, with the collisions it counted.
DFPNVal* Store(Kyokumen key, Mochigoma hand, Mochigoma PP, Mochigoma DP, int pn, int dn, int depth,
               Te bestTe, int side, int* collisions) {
    CheckConsistency(key, hand, PP, DP, pn, dn, depth, side);
    DFPNVal* table = TableOf(side);
    const TableSide t = SideOf(table);
    // The home slot first: an empty one takes the key, and one holding it needs no look at
    // the home mask, as in HeadIndex.
    const uint32_t h = uint32_t(key) & INDEX_MASK;
    if (!Used(t.used, h)) {
        WriteEmptyEntry(table, &table[h], key, hand, PP, DP, pn, dn, depth, bestTe, NO_ENTRY);
        *collisions = 0;
        return &table[h];
    }
    if (table[h].Kyokumen == key) {
        *collisions = 0;
        return StoreInChain(table, int(h), key, hand, PP, DP, pn, dn, depth, bestTe);
    }
    ++hashCollisions;
    // Only slots with their home bit set can hold this key; the used bits tell empty slots.
    const uint16_t home = t.homes[h];
    for (int i = 1; i < HEAD_SLOTS; ++i) {
        const uint32_t x = HeadSlot(key, i);
        DFPNVal* e = &table[x];
        if (!Used(t.used, x)) {
            WriteEmptyEntry(table, e, key, hand, PP, DP, pn, dn, depth, bestTe, NO_ENTRY);
            *collisions = i;
            return e;
        }
        if (((home >> i) & 1) != 0 && e->Kyokumen == key) {
            *collisions = i;
            return StoreInChain(table, int(x), key, hand, PP, DP, pn, dn, depth, bestTe);
        }
        ++hashCollisions;
    }

    // Every head slot belongs to another key: give up an unproved lone entry that is deeper
    // or less advanced than this result.
    for (int i = 0; i < HEAD_SLOTS; ++i) {
        DFPNVal* r = &table[HeadSlot(key, i)];
        if (r->NextEntry < 0 && r->pn != 0 && r->dn != DFPN_INFINITE &&
            (r->depth > depth || r->pn < pn || r->dn < dn)) {
            WriteEntry(table, r, key, hand, PP, DP, pn, dn, depth, bestTe, NO_ENTRY);
            ++hashReplacements;
            ++dfpnGlobalEpoch;  // the replaced entry may sit inside other keys' chains
            return nullptr;
        }
    }

    if (dfpnFullTableStores == 0) ReportFullHead(table, key, hand, PP, DP, pn, dn, depth, side);
    ++dfpnFullTableStores;
    ++hashOverflows;
    return nullptr;
}

}  // namespace

void StoreDFPN(Kyokumen key, Mochigoma hand, Mochigoma PP, Mochigoma DP, int pn, int dn, int depth,
               Te bestTe, int side) {
    int collisions;
    Store(key, hand, PP, DP, pn, dn, depth, bestTe, side, &collisions);
}

void StoreDFPN(Kyokumen key, Mochigoma hand, Mochigoma PP, Mochigoma DP, int pn, int dn, int depth,
               Te bestTe, int side, DFPNStoreMark* mark) {
    int collisions = 0;
    mark->entry = Store(key, hand, PP, DP, pn, dn, depth, bestTe, side, &collisions);
    if (key == 0) mark->entry = nullptr;  // stamps do not follow key 0, which no search meets
    mark->collisions = uint32_t(collisions);
    mark->stamp = KeyStampDFPN(key, side);
    mark->epoch = dfpnGlobalEpoch;
}

void StoreOverDFPN(DFPNVal* entry, Kyokumen key, Mochigoma hand, Mochigoma PP, Mochigoma DP,
                   int pn, int dn, int depth, Te bestTe, int side, DFPNStoreMark* mark) {
    CheckConsistency(key, hand, PP, DP, pn, dn, depth, side);
    DFPNVal* table = TableOf(side);
    // No slot is emptied during a solve, so every head slot before the key's own is filled by
    // another key: the head search counts one collision for each of them.
    const uint32_t x = uint32_t(HeadIndexDFPN(table, key));
    const uint32_t collisions = ((x - uint32_t(key)) & INDEX_MASK) / 7;
    hashCollisions += collisions;
    Touch(table, key);
    UpdateResultDFPN(entry, PP, DP, pn, dn, bestTe);
    mark->entry = entry;
    mark->collisions = collisions;
    mark->stamp = KeyStampDFPN(key, side);
    mark->epoch = dfpnGlobalEpoch;
}

namespace {

// name 'S' or 'G'; the sente line has one space more after "use".
void PrintTableStats(const DFPNVal* table, char name, const char* pad) {
    int used = 0, tsumi = 0, futsumi = 0, withPP = 0, withDP = 0, terminators = 0;
    int maxLength = 0;
    // Only filled slots count, and the filled list names each of them once.
    const TableSide t = SideOf(table);
    for (uint32_t i = 0; i < *t.filledCount; ++i) {
        const DFPNVal& e = table[t.filled[i]];
        if (e.Kyokumen == 0) continue;
        ++used;
        if (e.pn == 0) ++tsumi;
        if (e.dn == 0) ++futsumi;
        if (e.PP != HAND_NONE) ++withPP;
        if (e.DP != HAND_NONE) ++withDP;
        if (e.NextEntry < 0) ++terminators;
        // Links only ever point at freshly filled slots, so chains end; the bound is a guard.
        int length = 0;
        for (int next = e.NextEntry; next >= 0 && length < DFPN_TABLE_SIZE;
             next = table[next].NextEntry)
            ++length;
        if (length > maxLength) maxLength = length;
    }
    Print("Hash%c use%s%d/%d(%f%%), Entry max length=%d, terminator=%d\n", name, pad, used,
          DFPN_TABLE_SIZE, used * 100.0 / DFPN_TABLE_SIZE, maxLength, terminators);
    Print("   Tsumi   %d/%d(%f%%)...NG=%d\n", tsumi, used, used ? tsumi * 100.0 / used : 0.0,
          tsumi - withPP);
    Print("   Futsumi %d/%d(%f%%)...NG=%d\n", futsumi, used, used ? futsumi * 100.0 / used : 0.0,
          futsumi - withDP);
}

}  // namespace

void HashStatsDFPN() {
    PrintTableStats(HashS, 'S', "  ");
    PrintTableStats(HashG, 'G', " ");
}
