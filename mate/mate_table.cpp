#include "mate_table.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/memory.h"
#include "mate.h"

namespace {

// A solve starts in the first FIRST_BUCKETS buckets of the table (1 MiB) and spreads over
// twice as many each time half of them are used, up to the whole table: a small
// solve's entries stay in a few pages, near in the caches, and a batch of small problems does
// not touch (and have the system zero) every page of a large table.
constexpr uint64_t FIRST_BUCKETS = 4096;
// Buckets of a stripe of a shared table: 256 KiB, so that threads seldom wait on each other's
// locks and a stripe's sweep stays short.
constexpr uint64_t STRIPE_BUCKETS = 1024;

// Buckets are chosen by the key's high half scaled to the buckets in use, so that with more
// buckets in use an entry's bucket is the same or a later one.
inline uint64_t BucketIndex(uint64_t key, uint64_t buckets) {
    return (uint64_t(uint32_t(key >> 32)) * buckets) >> 32;
}
inline bool IsProof(const MateEntry& e) {
    return e.pn == 0;
}
inline bool IsDisproof(const MateEntry& e) {
    return e.dn == 0;
}

// What rebuilding the entry would cost, with solved entries worth more.
inline uint64_t KeepScore(const MateEntry& e) {
    const bool solved = (e.pn == 0 || e.dn == 0) && !(e.flags & ENTRY_REPETITION);
    return solved ? uint64_t(e.work) * 4 + 4 : uint64_t(e.work);
}

}  // namespace

// Locks the stripe of a bucket for one lookup or store, where the table is shared.
class MateTable::Hold {
  public:
    Hold(const MateTable& table, const MateEntry* bucket)
        : stripe(table.Shared() ? table.StripeOf(bucket) : nullptr) {
        if (stripe == nullptr) return;
        while (stripe->lock.exchange(1, std::memory_order_acquire) != 0)
            while (stripe->lock.load(std::memory_order_relaxed) != 0) __builtin_ia32_pause();
    }
    ~Hold() {
        if (stripe != nullptr) stripe->lock.store(0, std::memory_order_release);
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

  private:
    Stripe* stripe;
};

MateEntry* MateTable::BucketOf(uint64_t key) const {
    return entries + BucketIndex(key, activeBuckets) * MATE_BUCKET;
}

MateTable::Stripe* MateTable::StripeOf(const MateEntry* bucket) const {
    return stripes + uint64_t(bucket - entries) / (MATE_BUCKET * STRIPE_BUCKETS);
}

void MateTable::CountUsed(const MateEntry* bucket, int change) {
    if (Shared())
        Bump(*StripeOf(bucket), kUsed, change);
    else
        used += uint64_t(int64_t(change));
}

void MateTable::Free(MateEntry& e) {
    e.key = 0;
    CountUsed(&e, -1);
}

bool MateTable::Share(int threads) {
    if (stripes != nullptr) {
        delete[] stripes;
        stripes = nullptr;
        stripeCount = 0;
    }
    if (threads <= 1 || entries == nullptr) return threads <= 1;
    stripeCount = size_t((bucketCount + STRIPE_BUCKETS - 1) / STRIPE_BUCKETS);
    stripes = new (std::nothrow) Stripe[stripeCount]();
    if (stripes == nullptr) stripeCount = 0;
    activeBuckets = bucketCount;
    return stripes != nullptr;
}

void MateTable::Bump(Stripe& stripe, StripeCount which, int change) {
    std::atomic<uint32_t>& n = stripe.count[which];
    n.store(n.load(std::memory_order_relaxed) + uint32_t(change), std::memory_order_relaxed);
}

// A count of the table: its own word, or the sum over the stripes of a shared one.
uint64_t MateTable::Sum(StripeCount which, uint64_t alone) const {
    if (!Shared()) return alone;
    uint64_t n = 0;
    for (size_t i = 0; i < stripeCount; ++i)
        n += stripes[i].count[which].load(std::memory_order_relaxed);
    return n;
}

uint64_t MateTable::UsedEntries() const {
    return Sum(kUsed, used);
}
uint64_t MateTable::Collections() const {
    return Sum(kCollections, collections);
}
uint64_t MateTable::RepetitionStores() const {
    return Sum(kRepetitionStores, repetitionStores);
}
uint64_t MateTable::RepetitionMisses() const {
    return Sum(kRepetitionMisses, repetitionMisses);
}

// A shared table's sweep of one stripe, its lock held: as Collect, within the stripe.
void MateTable::CollectStripe(Stripe& stripe) {
    Bump(stripe, kCollections, 1);
    const uint64_t first = uint64_t(&stripe - stripes) * STRIPE_BUCKETS * MATE_BUCKET;
    const uint64_t end = std::min<uint64_t>(entryCount, first + STRIPE_BUCKETS * MATE_BUCKET);
    constexpr int SAMPLES = 1024;
    uint64_t scores[SAMPLES];
    int n = 0;
    for (uint64_t i = first; i < end && n < SAMPLES; i += 7)
        if (Live(entries[i])) scores[n++] = KeepScore(entries[i]);
    if (n == 0) return;
    const int cut = n * 35 / 100;
    std::nth_element(scores, scores + cut, scores + n);
    const uint64_t threshold = scores[cut];
    for (uint64_t i = first; i < end; ++i)
        if (Live(entries[i]) && KeepScore(entries[i]) <= threshold) Free(entries[i]);
}

// Frees the cheapest entries until the table is about two thirds full. The cut is taken from a
// sample, so the sweep is one pass.
void MateTable::Collect() {
    ++collections;
    constexpr int SAMPLES = 4096;
    uint64_t scores[SAMPLES];
    int n = 0;
    uint64_t x = 0x9E3779B97F4A7C15ull ^ collections;
    for (int tries = 0; tries < SAMPLES * 4 && n < SAMPLES; ++tries) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        const MateEntry& e = entries[x % entryCount];
        if (Live(e)) scores[n++] = KeepScore(e);
    }
    if (n == 0) return;
    const int cut = n * 35 / 100;
    std::nth_element(scores, scores + cut, scores + n);
    const uint64_t threshold = scores[cut];
    for (size_t i = 0; i < entryCount; ++i)
        if (Live(entries[i]) && KeepScore(entries[i]) <= threshold) Free(entries[i]);
}

// Spreads the entries over twice as many buckets (or the whole table). Every entry moves to the
// same or a later bucket, so the buckets are taken from the last down: a bucket written to has
// been emptied already. Where two buckets' entries meet in one of the last step to the whole
// table, the cheapest give way.
void MateTable::Spread() {
    const uint64_t buckets = std::min(bucketCount, activeBuckets * 2);
    for (uint64_t b = activeBuckets; b-- > 0;) {
        MateEntry moving[MATE_BUCKET];
        MateEntry* from = entries + b * MATE_BUCKET;
        memcpy(moving, from, sizeof(moving));
        for (int i = 0; i < MATE_BUCKET; ++i) from[i].key = 0;
        for (const MateEntry& e : moving) {
            if (!Live(e)) continue;
            MateEntry* to = entries + BucketIndex(e.key, buckets) * MATE_BUCKET;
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
void MateTable::MakeRoom() {
    if (activeBuckets < bucketCount) {
        if (used * 2 >= activeBuckets * MATE_BUCKET) Spread();
    } else if (used * 10 >= entryCount * 9) {
        Collect();
    }
}

// The bucket of a store's key, with room made first where the table is one search's (its
// buckets spread, or it is swept); a shared table makes room in the stripe, under its lock.
MateEntry* MateTable::RoomFor(uint64_t key) {
    if (!Shared()) MakeRoom();
    return BucketOf(key);
}

void MateTable::RoomInStripe(const MateEntry* bucket) {
    Stripe& stripe = *StripeOf(bucket);
    const uint32_t used = stripe.count[kUsed].load(std::memory_order_relaxed);
    if (used * 10 >= STRIPE_BUCKETS * MATE_BUCKET * 9) CollectStripe(stripe);
}

// A slot of the bucket for a new entry: an empty one, else the cheapest.
MateEntry* MateTable::FreeSlot(MateEntry* bucket) {
    MateEntry* victim = bucket;
    uint64_t victimScore = UINT64_MAX;
    for (int i = 0; i < MATE_BUCKET; ++i) {
        MateEntry& e = bucket[i];
        if (!Live(e)) {
            CountUsed(&e, +1);
            return &e;
        }
        const uint64_t score = KeepScore(e);
        if (score < victimScore) victimScore = score, victim = &e;
    }
    return victim;
}

void MateTable::Write(MateEntry* e, uint64_t key, Mochigoma hand, uint32_t pn, uint32_t dn,
                      uint32_t work, uint32_t word, int halfWord, uint8_t flags) {
    e->key = key;
    e->hand = hand;
    e->pn = pn;
    e->dn = dn;
    e->work = work;
    e->move = word;                                               // or the signature
    e->length = uint16_t(halfWord > 0xFFFF ? 0xFFFF : halfWord);  // or the plies, or the bound
    e->generation = generation;
    e->flags = flags;
}

bool MateTable::Allocate(size_t mebibytes) {
    Release();
    const size_t size = mebibytes << 20;
    if (mebibytes == 0 || (size >> 20) != mebibytes) return false;
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return false;
    // Lookups land anywhere in the table: with small pages nearly each one misses the TLB.
    AdviseHugePages(p, size);
    entries = static_cast<MateEntry*>(p);
    bytes = size;
    bucketCount = bytes / sizeof(MateEntry) / MATE_BUCKET;
    entryCount = size_t(bucketCount) * MATE_BUCKET;
    generation = 1;  // fresh pages are zero: generation 0 is never live
    used = 0;
    activeBuckets = std::min(bucketCount, FIRST_BUCKETS);
    return true;
}

void MateTable::Release() {
    Share(1);
    if (entries != nullptr) munmap(entries, bytes);
    entries = nullptr;
    bytes = 0;
    entryCount = 0;
    bucketCount = activeBuckets = 0;
    used = 0;
}

void MateTable::Prefetch(uint64_t key) const {
    const char* bucket = reinterpret_cast<const char*>(BucketOf(key));
    for (size_t line = 0; line < MATE_BUCKET * sizeof(MateEntry); line += 64)
        __builtin_prefetch(bucket + line);
}

// Forgets every entry. The pages are given back rather than written: they come back zeroed
// as they are touched again, so the cost falls on the solves that use them, page by page, as
// it does on the first solves of a run.
void MateTable::Wipe() {
    if (madvise(entries, bytes, MADV_DONTNEED) != 0) memset(entries, 0, bytes);
}

void MateTable::NewSolve() {
    used = 0;
    activeBuckets = Shared() ? bucketCount : std::min(bucketCount, FIRST_BUCKETS);
    collections = 0;
    repetitionStores = repetitionMisses = 0;
    for (size_t i = 0; i < stripeCount; ++i) {
        Stripe& stripe = stripes[i];
        for (std::atomic<uint32_t>& n : stripe.count) n.store(0, std::memory_order_relaxed);
    }
    if (++generation == 0) {
        // The generations ran out with no Tidy between solves: wiped here.
        Wipe();
        generation = 1;
    }
}

void MateTable::Tidy() {
    if (entries == nullptr || generation != 0xFF) return;
    Wipe();
    generation = 0;  // the next solve's is 1
}

void MateTable::Probe(uint64_t key, Mochigoma hand, int bound, const uint32_t* pathSignatures,
                      int ply, MateProbe* probe) {
    const MateEntry* bucket = BucketOf(key);
    const Hold hold(*this, bucket);
    bool repetition = false;
    int repetitionPly = 0;
    uint32_t lowerPn = 0, lowerDn = 0;
    for (int i = 0; i < MATE_BUCKET; ++i) {
        const MateEntry& e = bucket[i];
        if (e.key != key || e.generation != generation) continue;
        if (IsProof(e)) {
            if (!HandCovers(hand, e.hand) || e.length > bound) continue;
            probe->pn = 0, probe->dn = PN_INF;
            probe->work = e.work, probe->best = e.move, probe->length = e.length;
            probe->pieces = e.hand, probe->repetition = false;
            return;
        }
        if (IsDisproof(e)) {
            if (e.flags & ENTRY_REPETITION) {
                const int plies = e.plies;
                if (e.hand == hand && plies <= ply &&
                    (pathSignatures[ply] ^ pathSignatures[ply - plies]) == e.signature) {
                    repetition = true;
                    repetitionPly = ply - plies;
                } else if (e.hand == hand) {
                    if (Shared())
                        Bump(*StripeOf(bucket), kRepetitionMisses, 1);
                    else
                        ++repetitionMisses;
                }
                continue;
            }
            if (!HandCovers(e.hand, hand)) continue;
            const bool bounded = (e.flags & ENTRY_BOUNDED) != 0;
            if (bounded && bound > e.bound) continue;
            probe->pn = PN_INF, probe->dn = 0, probe->work = e.work;
            probe->pieces = e.hand, probe->repetition = false;
            probe->pathOrPawnDrop = (e.flags & ENTRY_PATH_OR_PAWN_DROP) != 0;
            probe->bounded = bounded;
            return;
        }
        // Open numbers are those of one bound: a search within fewer plies sees other ones.
        if (e.bound != bound) continue;
        if (e.hand == hand) {
            probe->pn = e.pn, probe->dn = e.dn, probe->work = e.work;
        } else if (HandCovers(hand, e.hand)) {
            lowerDn = std::max(lowerDn, e.dn);  // more pieces are no easier to refute
        } else if (HandCovers(e.hand, hand)) {
            lowerPn = std::max(lowerPn, e.pn);  // fewer pieces are no easier to mate with
        }
    }
    if (repetition) {
        probe->pn = PN_INF, probe->dn = 0, probe->pieces = hand;
        probe->repetition = true, probe->pathOrPawnDrop = true;
        probe->bounded = false;
        probe->repetitionPly = repetitionPly;
        return;
    }
    probe->repetition = false;
    probe->pn = std::max(probe->pn, lowerPn);
    probe->dn = std::max(probe->dn, lowerDn);
}

void MateTable::StoreOpen(uint64_t key, Mochigoma hand, uint32_t pn, uint32_t dn, uint32_t work,
                          int bound) {
    MateEntry* bucket = RoomFor(key);
    const Hold hold(*this, bucket);
    if (Shared()) RoomInStripe(bucket);
    // One open entry per hand, of the latest bound: a search for shorter and shorter mates
    // would otherwise fill the bucket with one position.
    for (int i = 0; i < MATE_BUCKET; ++i) {
        MateEntry& e = bucket[i];
        if (e.key == key && e.generation == generation && e.hand == hand && e.pn != 0 &&
            e.dn != 0) {
            e.work = e.bound == bound ? work : std::max(e.work, work);
            e.pn = pn, e.dn = dn, e.bound = uint16_t(bound);
            return;
        }
    }
    Write(FreeSlot(bucket), key, hand, pn, dn, work, 0, bound, 0);
}

void MateTable::StoreProof(uint64_t key, Mochigoma proofHand, uint32_t work, uint32_t move,
                           int length) {
    MateEntry* bucket = RoomFor(key);
    const Hold hold(*this, bucket);
    if (Shared()) RoomInStripe(bucket);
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
    Write(reuse != nullptr ? reuse : FreeSlot(bucket), key, proofHand, 0, PN_INF, work, move,
          length, 0);
}

void MateTable::StoreDisproof(uint64_t key, Mochigoma disproofHand, uint32_t work,
                              bool pathOrPawnDrop, int bound) {
    MateEntry* bucket = RoomFor(key);
    const Hold hold(*this, bucket);
    if (Shared()) RoomInStripe(bucket);
    MateEntry* reuse = nullptr;
    const bool bounded = bound < MATE_UNBOUNDED;
    for (int i = 0; i < MATE_BUCKET; ++i) {
        MateEntry& e = bucket[i];
        if (e.key != key || e.generation != generation) continue;
        // A disproof of every mate implies open entries and lesser disproofs of hands it
        // covers; one within a bound implies only lesser bounded ones.
        const bool implied =
            e.pn != 0 && HandCovers(disproofHand, e.hand) &&
            (!bounded || (e.dn == 0 && (e.flags & ENTRY_BOUNDED) && e.bound <= bound));
        if (implied) {
            if (reuse == nullptr)
                reuse = &e;
            else
                Free(e);
        }
    }
    Write(reuse != nullptr ? reuse : FreeSlot(bucket), key, disproofHand, PN_INF, 0, work, 0,
          bounded ? bound : 0,
          uint8_t((pathOrPawnDrop ? ENTRY_PATH_OR_PAWN_DROP : 0) | (bounded ? ENTRY_BOUNDED : 0)));
}

void MateTable::StoreRepetition(uint64_t key, Mochigoma hand, uint32_t work, int plies,
                                uint32_t signature) {
    MateEntry* bucket = RoomFor(key);
    const Hold hold(*this, bucket);
    if (Shared()) RoomInStripe(bucket);
    if (Shared())
        Bump(*StripeOf(bucket), kRepetitionStores, 1);
    else
        ++repetitionStores;
    MateEntry* reuse = nullptr;
    for (int i = 0; i < MATE_BUCKET; ++i) {
        MateEntry& e = bucket[i];
        if (e.key == key && e.generation == generation && e.hand == hand && e.pn != 0 &&
            (e.dn != 0 || (e.flags & ENTRY_REPETITION))) {
            reuse = &e;
            break;
        }
    }
    Write(reuse != nullptr ? reuse : FreeSlot(bucket), key, hand, PN_INF, 0, work, signature, plies,
          ENTRY_REPETITION);
}
