#include "mate_table.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/memory.h"
#include "mate.h"

namespace {

// A solve starts in the first FIRST_BUCKETS buckets of the table (1 MiB) and spreads over
// twice as many each time three quarters of them are used, up to the whole table: a small
// solve's entries stay in a few pages, near in the caches, and a batch of small problems does
// not touch (and have the system zero) every page of a large table.
constexpr uint64_t FIRST_BUCKETS = 4096;

MateEntry* table = nullptr;
size_t entryCount = 0;
uint64_t bucketCount = 0;   // the whole table's
uint64_t activeBuckets = 0;  // the buckets this solve uses so far, from the first
size_t tableBytes = 0;
uint8_t generation = 1;
uint64_t used = 0;
uint64_t collections = 0;
uint64_t repetitionStores = 0;
uint64_t repetitionMisses = 0;

// Buckets are chosen by the key's high half scaled to the buckets in use, so that with more
// buckets in use an entry's bucket is the same or a later one.
inline uint64_t BucketIndex(uint64_t key, uint64_t buckets) {
    return (uint64_t(uint32_t(key >> 32)) * buckets) >> 32;
}
inline MateEntry* BucketOf(uint64_t key) {
    return table + BucketIndex(key, activeBuckets) * MATE_BUCKET;
}

inline bool Live(const MateEntry& e) { return e.key != 0 && e.generation == generation; }
inline bool IsProof(const MateEntry& e) { return e.pn == 0; }
inline bool IsDisproof(const MateEntry& e) { return e.dn == 0; }

// What rebuilding the entry would cost, with solved entries worth more.
inline uint64_t KeepScore(const MateEntry& e) {
    const bool solved = (e.pn == 0 || e.dn == 0) && !(e.flags & ENTRY_REPETITION);
    return solved ? uint64_t(e.work) * 4 + 4 : uint64_t(e.work);
}

inline void Free(MateEntry& e) {
    e.key = 0;
    --used;
}

// Frees the cheapest entries until the table is about two thirds full. The cut is taken from a
// sample, so the sweep is one pass.
void Collect() {
    ++collections;
    constexpr int SAMPLES = 4096;
    uint64_t scores[SAMPLES];
    int n = 0;
    uint64_t x = 0x9E3779B97F4A7C15ull ^ collections;
    for (int tries = 0; tries < SAMPLES * 4 && n < SAMPLES; ++tries) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        const MateEntry& e = table[x % entryCount];
        if (Live(e)) scores[n++] = KeepScore(e);
    }
    if (n == 0) return;
    const int cut = n * 35 / 100;
    std::nth_element(scores, scores + cut, scores + n);
    const uint64_t threshold = scores[cut];
    for (size_t i = 0; i < entryCount; ++i)
        if (Live(table[i]) && KeepScore(table[i]) <= threshold) Free(table[i]);
}

// Spreads the entries over twice as many buckets (or the whole table). Every entry moves to the
// same or a later bucket, so the buckets are taken from the last down: a bucket written to has
// been emptied already. Where two buckets' entries meet in one of the last step to the whole
// table, the cheapest give way.
void Spread() {
    const uint64_t buckets = std::min(bucketCount, activeBuckets * 2);
    for (uint64_t b = activeBuckets; b-- > 0;) {
        MateEntry moving[MATE_BUCKET];
        MateEntry* from = table + b * MATE_BUCKET;
        memcpy(moving, from, sizeof(moving));
        for (int i = 0; i < MATE_BUCKET; ++i) from[i].key = 0;
        for (const MateEntry& e : moving) {
            if (!Live(e)) continue;
            MateEntry* to = table + BucketIndex(e.key, buckets) * MATE_BUCKET;
            MateEntry* slot = nullptr;
            for (int i = 0; i < MATE_BUCKET && slot == nullptr; ++i)
                if (!Live(to[i])) slot = &to[i];
            if (slot == nullptr) {
                slot = to;
                for (int i = 1; i < MATE_BUCKET; ++i)
                    if (KeepScore(to[i]) < KeepScore(*slot)) slot = &to[i];
                if (KeepScore(*slot) >= KeepScore(e)) {
                    --used;  // the one moving gives way
                    continue;
                }
                --used;  // the one there does
            }
            *slot = e;
        }
    }
    activeBuckets = buckets;
}

// Before a store: more buckets, or, once the whole table is in use and nine tenths full, a
// sweep of its cheapest entries.
void MakeRoom() {
    if (activeBuckets < bucketCount) {
        if (used * 2 >= activeBuckets * MATE_BUCKET) Spread();
    } else if (used * 10 >= entryCount * 9) {
        Collect();
    }
}

// A slot of the bucket for a new entry: an empty one, else the cheapest.
MateEntry* FreeSlot(MateEntry* bucket) {
    MateEntry* victim = bucket;
    uint64_t victimScore = UINT64_MAX;
    for (int i = 0; i < MATE_BUCKET; ++i) {
        MateEntry& e = bucket[i];
        if (!Live(e)) {
            ++used;
            return &e;
        }
        const uint64_t score = KeepScore(e);
        if (score < victimScore) victimScore = score, victim = &e;
    }
    return victim;
}

inline void Write(MateEntry* e, uint64_t key, Mochigoma hand, uint32_t pn, uint32_t dn,
                  uint32_t work, uint32_t best, int length, uint8_t flags) {
    e->key = key;
    e->hand = hand;
    e->pn = pn;
    e->dn = dn;
    e->work = work;
    e->best = best;
    e->length = uint16_t(length > 0xFFFF ? 0xFFFF : length);
    e->generation = generation;
    e->flags = flags;
}

// The store's slot: `reuse` if an entry made redundant was met, else a free one.
MateEntry* SlotFor(MateEntry* bucket, MateEntry* reuse) {
    return reuse != nullptr ? reuse : FreeSlot(bucket);
}

}  // namespace

bool MateTableAllocate(size_t mebibytes) {
    if (table != nullptr) munmap(table, tableBytes);
    table = nullptr;
    entryCount = 0;
    const size_t bytes = mebibytes << 20;
    if (mebibytes == 0 || (bytes >> 20) != mebibytes) return false;
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return false;
    // Lookups land anywhere in the table: with small pages nearly each one misses the TLB.
    AdviseHugePages(p, bytes);
    table = static_cast<MateEntry*>(p);
    tableBytes = bytes;
    bucketCount = bytes / sizeof(MateEntry) / MATE_BUCKET;
    entryCount = size_t(bucketCount) * MATE_BUCKET;
    generation = 1;  // fresh pages are zero: generation 0 is never live
    used = 0;
    activeBuckets = std::min(bucketCount, FIRST_BUCKETS);
    return true;
}

void MateTablePrefetch(uint64_t key) {
    const char* bucket = reinterpret_cast<const char*>(BucketOf(key));
    for (size_t line = 0; line < MATE_BUCKET * sizeof(MateEntry); line += 64)
        __builtin_prefetch(bucket + line);
}

bool MateTableReady() { return table != nullptr; }
size_t MateTableEntries() { return entryCount; }
uint64_t MateTableCollections() { return collections; }
uint64_t MateTableRepetitionStores() { return repetitionStores; }
uint64_t MateTableRepetitionMisses() { return repetitionMisses; }

// Forgets every entry. The pages are given back rather than written: they come back zeroed
// as they are touched again, so the cost falls on the solves that use them, page by page, as
// it does on the first solves of a run.
void Wipe() {
    if (madvise(table, tableBytes, MADV_DONTNEED) != 0) memset(table, 0, tableBytes);
}

void MateTableNewSolve() {
    used = 0;
    activeBuckets = std::min(bucketCount, FIRST_BUCKETS);
    collections = 0;
    repetitionStores = repetitionMisses = 0;
    if (++generation == 0) {
        // The generations ran out with no MateTableTidy between solves: wiped here.
        Wipe();
        generation = 1;
    }
}

int MateTableGenerationsLeft() { return 0xFF - generation; }

void MateTableTidy() {
    if (table == nullptr || generation != 0xFF) return;
    Wipe();
    generation = 0;  // the next solve's is 1
}

uint64_t MateTableUsedEntries() { return used; }

int MateTableHashfull() { return entryCount == 0 ? 0 : int(used * 1000 / entryCount); }

void MateTableProbe(uint64_t key, Mochigoma hand, int bound, const uint32_t* pathSignatures,
                    int ply, MateProbe* probe) {
    const MateEntry* bucket = BucketOf(key);
    bool repetition = false;
    int repetitionPly = 0;
    uint32_t lowerPn = 0, lowerDn = 0;
    for (int i = 0; i < MATE_BUCKET; ++i) {
        const MateEntry& e = bucket[i];
        if (e.key != key || e.generation != generation) continue;
        if (IsProof(e)) {
            if (!HandCovers(hand, e.hand) || e.length > bound) continue;
            probe->pn = 0, probe->dn = PN_INF;
            probe->work = e.work, probe->best = e.best, probe->length = e.length;
            probe->pieces = e.hand, probe->found = true, probe->repetition = false;
            return;
        }
        if (IsDisproof(e)) {
            if (e.flags & ENTRY_REPETITION) {
                const int plies = e.length;
                if (e.hand == hand && plies <= ply &&
                    (pathSignatures[ply] ^ pathSignatures[ply - plies]) == e.best) {
                    repetition = true;
                    repetitionPly = ply - plies;
                } else if (e.hand == hand) {
                    ++repetitionMisses;
                }
                continue;
            }
            if (!HandCovers(e.hand, hand)) continue;
            const bool bounded = (e.flags & ENTRY_BOUNDED) != 0;
            if (bounded && bound > e.length) continue;
            probe->pn = PN_INF, probe->dn = 0, probe->work = e.work;
            probe->pieces = e.hand, probe->found = true, probe->repetition = false;
            probe->pawnDrop = (e.flags & ENTRY_PAWN_DROP) != 0;
            probe->bounded = bounded;
            return;
        }
        // Open numbers are those of one bound: a search within fewer plies sees other ones.
        if (e.length != bound) continue;
        if (e.hand == hand) {
            probe->pn = e.pn, probe->dn = e.dn, probe->work = e.work;
            probe->found = true;
        } else if (HandCovers(hand, e.hand)) {
            lowerDn = std::max(lowerDn, e.dn);  // more pieces are no easier to refute
        } else if (HandCovers(e.hand, hand)) {
            lowerPn = std::max(lowerPn, e.pn);  // fewer pieces are no easier to mate with
        }
    }
    if (repetition) {
        probe->pn = PN_INF, probe->dn = 0, probe->pieces = hand;
        probe->found = true, probe->repetition = true, probe->pawnDrop = true;
        probe->bounded = false;
        probe->repetitionPly = repetitionPly;
        return;
    }
    probe->repetition = false;
    probe->pn = std::max(probe->pn, lowerPn);
    probe->dn = std::max(probe->dn, lowerDn);
}

void MateTableStoreOpen(uint64_t key, Mochigoma hand, uint32_t pn, uint32_t dn, uint32_t work,
                        int bound) {
    MakeRoom();
    MateEntry* bucket = BucketOf(key);
    // One open entry per hand, of the latest bound: a search for shorter and shorter mates
    // would otherwise fill the bucket with one position.
    for (int i = 0; i < MATE_BUCKET; ++i) {
        MateEntry& e = bucket[i];
        if (e.key == key && e.generation == generation && e.hand == hand && e.pn != 0 &&
            e.dn != 0) {
            e.work = e.length == bound ? work : std::max(e.work, work);
            e.pn = pn, e.dn = dn, e.length = uint16_t(bound);
            return;
        }
    }
    Write(SlotFor(bucket, nullptr), key, hand, pn, dn, work, 0, bound, 0);
}

void MateTableStoreProof(uint64_t key, Mochigoma proofHand, uint32_t work, uint32_t best,
                         int length) {
    MakeRoom();
    MateEntry* bucket = BucketOf(key);
    MateEntry* reuse = nullptr;
    for (int i = 0; i < MATE_BUCKET; ++i) {
        MateEntry& e = bucket[i];
        if (e.key != key || e.generation != generation) continue;
        // Open entries of hands that cover the proof hand are implied now, and so are proofs of
        // such hands that are no shorter.
        if (e.dn != 0 && HandCovers(e.hand, proofHand) && (e.pn != 0 || e.length >= length)) {
            if (reuse == nullptr)
                reuse = &e;
            else
                Free(e);
        }
    }
    Write(SlotFor(bucket, reuse), key, proofHand, 0, PN_INF, work, best, length, 0);
}

void MateTableStoreDisproof(uint64_t key, Mochigoma disproofHand, uint32_t work, bool pawnDrop,
                            int bound) {
    MakeRoom();
    MateEntry* bucket = BucketOf(key);
    MateEntry* reuse = nullptr;
    const bool bounded = bound < MATE_UNBOUNDED;
    for (int i = 0; i < MATE_BUCKET; ++i) {
        MateEntry& e = bucket[i];
        if (e.key != key || e.generation != generation) continue;
        // A disproof of every mate implies open entries and lesser disproofs of hands it
        // covers; one within a bound implies only lesser bounded ones.
        const bool implied =
            e.pn != 0 && HandCovers(disproofHand, e.hand) &&
            (!bounded || (e.dn == 0 && (e.flags & ENTRY_BOUNDED) && e.length <= bound));
        if (implied) {
            if (reuse == nullptr)
                reuse = &e;
            else
                Free(e);
        }
    }
    Write(SlotFor(bucket, reuse), key, disproofHand, PN_INF, 0, work, 0, bounded ? bound : 0,
          uint8_t((pawnDrop ? ENTRY_PAWN_DROP : 0) | (bounded ? ENTRY_BOUNDED : 0)));
}

void MateTableStoreRepetition(uint64_t key, Mochigoma hand, uint32_t work, int plies,
                              uint32_t signature) {
    MakeRoom();
    ++repetitionStores;
    MateEntry* bucket = BucketOf(key);
    MateEntry* reuse = nullptr;
    for (int i = 0; i < MATE_BUCKET; ++i) {
        MateEntry& e = bucket[i];
        if (e.key == key && e.generation == generation && e.hand == hand && e.pn != 0 &&
            (e.dn != 0 || (e.flags & ENTRY_REPETITION))) {
            reuse = &e;
            break;
        }
    }
    Write(SlotFor(bucket, reuse), key, hand, PN_INF, 0, work, signature, plies,
          ENTRY_REPETITION);
}
