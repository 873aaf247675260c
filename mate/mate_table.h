// The table of the hard-problem solver: a fixed block of memory, sized by the user, that never
// refuses a store. When a bucket is full the entry that cost least work to build gives way, and
// when the whole table fills up the cheapest third of it is freed at once. Proofs and disproofs
// are worth four times their work, so they outlast the open nodes around them.
#ifndef KAZANE_MATE_MATE_TABLE_H
#define KAZANE_MATE_MATE_TABLE_H

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "board/shogi.h"
#include "mate_numbers.h"

// Entry flags.
constexpr uint8_t ENTRY_REPETITION = 1;  // a disproof that holds only on one path (see below)
// A disproof that rests, somewhere below, on a refused mating pawn drop or on positions that came
// again on the path: an unpromoted twin of the move to it may fare otherwise.
constexpr uint8_t ENTRY_PATH_OR_PAWN_DROP = 2;
constexpr uint8_t ENTRY_BOUNDED = 4;  // a disproof only of mates within `bound` plies

// A bound on the plies to mate that bounds nothing: longer than any line a solve can hold.
constexpr int MATE_UNBOUNDED = 0x7FFF;

// One entry, 32 bytes. Three kinds share its words: an open node (pn and dn above 0), a proof
// (pn 0) and a disproof (dn 0), which is a repetition disproof when flags hold
// ENTRY_REPETITION.
//
//   byte  0       8      12     16     20     24          28       30   31
//         | key   | hand | pn   | dn   | work | move      | length | g  | flags |
//                                             | signature | plies  |
//                                                         | bound  |
//
//   key        position key: the board key, with a salt for defender-to-move; 0 = empty
//   hand       attacker's hand: exact while open; the proof hand (the least hand that mates)
//              once proved; the disproof hand (the most hand that still fails) once disproved
//   work       nodes searched below this entry, saturating: what it would cost to rebuild
//   move       a proof of an attacker node: its mating move (0 for a defender node's)
//   signature  a repetition disproof: the signature of the positions it rests on, the
//              `plies` plies just above it
//   length     a proof: plies to mate along the stored proof
//   plies      a repetition disproof: how many plies above it those positions reach
//   bound      an open node, or a disproof with ENTRY_BOUNDED: the bound of the search that
//              wrote it (MATE_UNBOUNDED for one without)
//   g          the generation (the solve) that wrote it; another generation reads as empty
struct MateEntry {
    uint64_t key;
    Mochigoma hand;
    uint32_t pn;
    uint32_t dn;
    uint32_t work;
    union {
        uint32_t move;
        uint32_t signature;
    };
    union {
        uint16_t length;
        uint16_t plies;
        uint16_t bound;
    };
    uint8_t generation;
    uint8_t flags;
};
static_assert(sizeof(MateEntry) == 32, "an entry is half a cache line");

constexpr int MATE_BUCKET = 8;  // entries a position and its hands share

// What a lookup found for one position and hand.
struct MateProbe {
    uint32_t pn;
    uint32_t dn;
    uint32_t work;
    uint32_t best;        // the proving move of a proved attacker node
    uint16_t length;      // plies to mate of a proof
    bool repetition;      // a disproof that rests on positions of this path
    bool pathOrPawnDrop;  // a disproof that rests on a refused pawn drop or on the path
    bool bounded;         // a disproof only of mates within the bound looked up
    int repetitionPly;    // the shallowest ply of those positions
    Mochigoma pieces;     // proof hand of a proof, disproof hand of a disproof
};

// The table. One owner; the owner's searches share it. Fresh from Allocate, it holds nothing.
struct MateTable {
    MateTable() = default;
    ~MateTable() { Release(); }
    MateTable(const MateTable&) = delete;
    MateTable& operator=(const MateTable&) = delete;

    // Gives the table `mebibytes` MiB (replacing any it had). False, leaving no table, when the
    // memory cannot be had.
    bool Allocate(size_t mebibytes);
    void Release();
    bool Ready() const { return entries != nullptr; }
    size_t Mebibytes() const { return bytes >> 20; }

    // Shares the table among `threads` searches at once (1: one search, the default). Shared,
    // the table uses every bucket from the first solve on, a lookup or a store holds its
    // stripe of buckets for the time it takes, and a stripe nine tenths full frees its own
    // cheapest entries. False, leaving it unshared, when the stripes' memory cannot be had.
    bool Share(int threads);
    bool Shared() const { return stripes != nullptr; }

    // Starts a new solve: every entry of earlier solves reads as empty from now on. Each solve
    // has a generation of its own; when the 255 generations run out the table is wiped, here if
    // Tidy did not do it before.
    void NewSolve();
    // Between solves: wipes the table now when the next solve would run out of generations, so
    // that the wipe falls outside any solve that is timed.
    void Tidy();
    // Solves that can start before the generations run out and the table must be wiped.
    int GenerationsLeft() const { return 0xFF - generation; }

    // Used entries of this solve, per mille of the table, and as a count.
    int Hashfull() const { return entryCount == 0 ? 0 : int(UsedEntries() * 1000 / entryCount); }
    uint64_t UsedEntries() const;
    // Frees done while the table (shared: a stripe of it) was full, since the last NewSolve.
    uint64_t Collections() const;
    // Since the last NewSolve: repetition disproofs stored, and lookups that met one of their
    // own hand but under other positions, so that it did not count.
    uint64_t RepetitionStores() const;
    uint64_t RepetitionMisses() const;

    // Looks up (key, hand) for mates within `bound` plies. A proof of a hand that `hand`
    // covers, within the bound, or a disproof of a hand that covers `hand`, of the bound or
    // more, decides; an open entry of exactly `hand` and the same bound gives its numbers. A
    // repetition disproof counts only where the positions it rests on stand above again:
    // pathSignatures[i] is the signature of the positions at plies 0 to i - 1 of the current
    // path, and `ply` that of the position looked up. Without an entry the numbers stay as the
    // caller set them in *probe.
    void Probe(uint64_t key, Mochigoma hand, int bound, const uint32_t* pathSignatures, int ply,
               MateProbe* probe);
    // Starts loading the bucket of `key`, for a probe soon after.
    void Prefetch(uint64_t key) const;

    // Stores an open node of exactly `hand`, as a search within `bound` plies saw it.
    void StoreOpen(uint64_t key, Mochigoma hand, uint32_t pn, uint32_t dn, uint32_t work,
                   int bound);
    // Stores a proof: `proofHand` is the least attacker hand for which it holds.
    void StoreProof(uint64_t key, Mochigoma proofHand, uint32_t work, uint32_t move, int length);
    // Stores a disproof: `disproofHand` is the most attacker hand for which it holds.
    // `pathOrPawnDrop`: it rests on a refused pawn drop or on the path. `bound`: it disproves only
    // mates within so many plies (MATE_UNBOUNDED: every mate).
    void StoreDisproof(uint64_t key, Mochigoma disproofHand, uint32_t work, bool pathOrPawnDrop,
                       int bound);
    // Stores a disproof of exactly `hand` that holds only below the same positions at the
    // `plies` plies above it, whose signature is `signature`.
    void StoreRepetition(uint64_t key, Mochigoma hand, uint32_t work, int plies,
                         uint32_t signature);

  private:
    // A stripe of buckets of a shared table: its lock and its counts, a cache line of its own.
    // The counts change under the lock and are read without it (the table's use), so they are
    // atomic words, written with plain loads and stores.
    struct alignas(64) Stripe {
        std::atomic<uint32_t> lock;
        std::atomic<uint32_t> count[4];  // the counts below
    };
    enum StripeCount { kUsed, kCollections, kRepetitionStores, kRepetitionMisses };
    static void Bump(Stripe& stripe, StripeCount which, int change);
    uint64_t Sum(StripeCount which, uint64_t alone) const;
    class Hold;  // a stripe locked for one lookup or store, while the table is shared

    MateEntry* BucketOf(uint64_t key) const;
    Stripe* StripeOf(const MateEntry* bucket) const;
    void CountUsed(const MateEntry* bucket, int change);
    void CollectStripe(Stripe& stripe);
    MateEntry* RoomFor(uint64_t key);
    void RoomInStripe(const MateEntry* bucket);
    bool Live(const MateEntry& e) const { return e.key != 0 && e.generation == generation; }
    void Free(MateEntry& e);
    void Collect();
    void Spread();
    void MakeRoom();
    MateEntry* FreeSlot(MateEntry* bucket);
    void Write(MateEntry* e, uint64_t key, Mochigoma hand, uint32_t pn, uint32_t dn, uint32_t work,
               uint32_t word, int halfWord, uint8_t flags);
    void Wipe();

    MateEntry* entries = nullptr;
    size_t bytes = 0;
    size_t entryCount = 0;
    uint64_t bucketCount = 0;    // the whole table's
    uint64_t activeBuckets = 0;  // the buckets this solve uses so far, from the first
    uint8_t generation = 1;
    uint64_t used = 0;
    uint64_t collections = 0;
    uint64_t repetitionStores = 0;
    uint64_t repetitionMisses = 0;
    Stripe* stripes = nullptr;  // while shared
    size_t stripeCount = 0;
};

#endif  // KAZANE_MATE_MATE_TABLE_H
