#include "mate_search.h"

#include <sys/mman.h>

#include <algorithm>
#include <new>

#include "base/clock.h"
#include "mate.h"
#include "mate_hands.h"
#include "mate_table.h"

namespace {

constexpr int MAX_PLY = MATE_LINE_MAX;
constexpr int CHILD_STACK = 1 << 19;  // children of every node on the path
constexpr int PATH_BUCKETS = 1 << 13;
// A node looks all its children up again every eighth round only: in between, the child just
// searched brings its own numbers back, and what transpositions taught the table about the
// others waits a little. An eighth of the lookups, for about the same number of nodes.
constexpr int REFRESH_EVERY = 8;
// A node of a search for mates within a bound that has this many plies left or fewer is solved
// in one visit: its subtree is small, and left to the thresholds it would be entered again and
// again, looking all its children up each time. (Four plies or more cost more than they save.)
constexpr int SOLVE_IN_ONE_VISIT = 3;
// What the searches with one or two plies left found, kept near at hand rather than in the
// table: such nodes are looked up by the million, and each lookup in the large table waits on
// memory. Direct-mapped, one entry per slot, and small enough to stay in the nearest caches:
// the nodes of one search's last plies are few, and a larger array waits on memory again.
// (With three plies left kept here too, too many are lost.)
constexpr int NEAR_SLOTS = 1 << 12;
constexpr int NEAR_PLIES = 2;

// A child of the node being searched, with its numbers as last seen.
struct Child {
    Te move;
    Mochigoma hand;  // attacker's hand after the move
    uint64_t key;    // table key after the move
    uint32_t pn;
    uint32_t dn;
    uint32_t work;
    Mochigoma pieces;  // proof or disproof hand once solved
    uint16_t length;
    bool solved;
    bool repetition;  // disproved by positions of the path, the shallowest at repetitionPly
    int repetitionPly;
    // Disproved where, somewhere below, a mating pawn drop was refused or positions of the path
    // came again (or the ply limit cut a line): an unpromoted twin, which covers less, may
    // then fare otherwise.
    bool pathOrPawnDrop;
    bool bounded;  // disproved only within the bound of this search
    int16_t twin;  // a non-promotion: the index of its promoting twin, or -1
};

// What a node hands back to its parent.
struct NodeResult {
    uint32_t pn;
    uint32_t dn;
    uint32_t work;
    Mochigoma pieces;
    uint32_t best;  // a proved attacker node's mating move
    uint16_t length;
    bool repetition;      // the disproof rests on positions of the path above the node,
    int repetitionPly;    // the shallowest of them at this ply
    bool pathOrPawnDrop;  // the disproof rests on a refused pawn drop or on the path (see Child)
    bool bounded;         // the disproof is one of mates within the node's bound only
};

// A position searched with one or two plies left, solved: proved or disproved. tag: the
// position, hand and plies left (0: empty), and in its low bits the flags below.
constexpr uint64_t NEAR_PROOF = 1;
constexpr uint64_t NEAR_PATH_OR_PAWN_DROP = 2;  // a disproof that rests on either (see Child)
constexpr uint64_t NEAR_UNBOUNDED = 4;  // a disproof of every mate, not only of those in reach
constexpr uint64_t NEAR_FLAGS = 7;
struct NearResult {
    uint64_t tag;
    Mochigoma pieces;  // proof hand, or disproof hand
    uint32_t length;   // plies to mate of a proof
};
static_assert(sizeof(NearResult) == 16, "four to a cache line");

}  // namespace

// The state of one search: the path, the children of the nodes on it, what nodes near the
// mate found, the limits and counts. One owner, one search at a time; the table it searches is
// its owner's.
struct MateSearch {
    MateTable* table;
    // One of several threads on one root: its number (0 for the first, which alone searches
    // where there is one thread) and the flag a thread sets once it has decided the root.
    int thread;
    uint64_t threadSalt;
    const std::atomic<bool>* decided;
    Board* board;
    int attacker;
    int defender;
    uint64_t nodes;
    int64_t untilLimitCheck;  // nodes left before the limits are read again
    uint64_t nodeLimit;
    long deadline;
    long startClock;
    long lastProgress;
    const std::atomic<bool>* stop;
    MateProgressFn progress;
    void* context;
    bool aborted;
    MateStop stopReason;  // the limit that set `aborted`
    bool lengthCut;       // a line reached the ply limit: a disproof would not be sound
    bool stackCut;        // the same, because the children's stack was full
    bool pawnDropSeen;    // some node of this solve refused a mating pawn drop
    int knownLength;      // plies of the best mate known, for the progress reports
    // The guard against a search that makes no progress (see Mid and CheckLimits).
    uint32_t epsilonQuarters;  // the runner-up's margin, in quarters of its number
    int widenings;             // times the margin was widened
    uint64_t stuckChildren;    // children that came back with the numbers they went in with
    uint32_t rootPn, rootDn;   // the root's numbers as last seen
    uint64_t guardNodes;       // the last look: nodes then, the table's use, the root's numbers
    uint64_t guardUsed;
    uint64_t guardCollections;
    uint32_t guardPn, guardDn;
    int childTop;
    Child* children;
    NearResult* near;
    uint64_t solveSalt;  // new for every solve: results of other solves read as absent
    Te scratch[MAX_MOVES];
    Te replies[MAX_MOVES];
    // The positions on the current path, for repetitions: a count per bucket, and the mixes.
    // pathSignature[i] is the signature of the positions at plies 0 to i - 1.
    int pathDepth;
    uint64_t pathMix[MAX_PLY + 1];
    uint32_t pathSignature[MAX_PLY + 2];
    uint16_t pathBucket[PATH_BUCKETS];
};

namespace {

inline uint64_t Mix(uint64_t key, Mochigoma hand) {
    return key ^ (uint64_t(hand) + 1) * 0x9E3779B97F4A7C15ull;
}

// The ply at which the position stands on the current path, or -1.
inline int OnPath(MateSearch& s, uint64_t mix) {
    if (s.pathBucket[mix & (PATH_BUCKETS - 1)] == 0) return -1;
    for (int i = 0; i < s.pathDepth; ++i)
        if (s.pathMix[i] == mix) return i;
    return -1;
}
inline void PushPath(MateSearch& s, uint64_t mix) {
    s.pathSignature[s.pathDepth + 1] = s.pathSignature[s.pathDepth] ^ MatePathSignature(mix);
    s.pathMix[s.pathDepth++] = mix;
    ++s.pathBucket[mix & (PATH_BUCKETS - 1)];
}
inline void PopPath(MateSearch& s) {
    const uint64_t mix = s.pathMix[--s.pathDepth];
    --s.pathBucket[mix & (PATH_BUCKETS - 1)];
}

inline uint32_t AddWork(uint32_t a, uint64_t b) {
    const uint64_t sum = a + b;
    return sum > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(sum);
}

// Whether the defender, in check, could block with a drop: a distant slider check.
bool Interposable(const Board& board, int defender) {
    const int king = board.KingSquare(defender);
    const uint32_t rays = board.Kiki(defender ^ GOTE)[king] & KIKI_LONG_MASK;
    for (uint32_t bits = rays; bits != 0; bits &= bits - 1) {
        const int step = DirStep[__builtin_ctz(bits)];
        if (board.ban[king - step] == EMPTY) return true;
    }
    return false;
}

inline uint64_t NearTag(MateSearch& s, uint64_t key, Mochigoma hand, int depth) {
    return ((Mix(key, hand) ^ s.solveSalt ^ uint64_t(depth) << 40) | 8) & ~NEAR_FLAGS;
}
inline NearResult& NearSlot(MateSearch& s, uint64_t tag) {
    return s.near[(tag >> 17) & (NEAR_SLOTS - 1)];
}
// Keeps a solved node's result: r a proof, or a disproof.
void KeepNear(MateSearch& s, uint64_t key, Mochigoma hand, int depth, const NodeResult& r) {
    const uint64_t tag = NearTag(s, key, hand, depth);
    uint64_t flags = r.pn == 0 ? NEAR_PROOF : 0;
    if (r.pn != 0 && r.pathOrPawnDrop) flags |= NEAR_PATH_OR_PAWN_DROP;
    if (r.pn != 0 && !r.bounded) flags |= NEAR_UNBOUNDED;
    NearSlot(s, tag) = NearResult{tag | flags, r.pieces, r.length};
}
// Whether a node's result is kept beside the table rather than in it.
inline bool Near(int depth) {
    return depth <= NEAR_PLIES;
}

inline void Abort(MateSearch& s, MateStop reason) {
    if (!s.aborted) s.stopReason = reason;
    s.aborted = true;
}

void CheckLimits(MateSearch& s) {
    if (s.stop != nullptr && s.stop->load(std::memory_order_relaxed)) Abort(s, MateStop::kStopped);
    if (s.decided != nullptr && s.decided->load(std::memory_order_relaxed))
        Abort(s, MateStop::kStopped);
    if (s.nodeLimit != 0 && s.nodes >= s.nodeLimit) Abort(s, MateStop::kNodes);
    const long now = MilliClock();
    if (s.deadline > 0 && now >= s.deadline) Abort(s, MateStop::kTime);
    if (s.progress != nullptr && now - s.lastProgress >= 1000) {
        s.lastProgress = now;
        MateProgress p{s.nodes, now - s.startClock, s.table->Hashfull(), s.knownLength};
        s.progress(p, s.context);
    }
}

// Widens the runner-up's margin four times over, for the rest of the search: thresholds that
// are met at once keep a search going round without progress.
void Widen(MateSearch& s) {
    if (s.epsilonQuarters < (1u << 20)) s.epsilonQuarters *= 4;
    ++s.widenings;
}

// The guard against a spin, at every reading of the limits: when the nodes have grown four
// times over, by a million at least, while neither the table's use nor the root's numbers
// moved, the search has been going round the same nodes without learning anything.
void GuardProgress(MateSearch& s) {
    if (s.nodes < s.guardNodes * 4 || s.nodes - s.guardNodes < 1000000) return;
    const uint64_t used = s.table->UsedEntries(), collections = s.table->Collections();
    if (s.rootPn == s.guardPn && s.rootDn == s.guardDn && collections == s.guardCollections &&
        used <= s.guardUsed + s.guardUsed / 100)
        Widen(s);
    s.guardNodes = s.nodes, s.guardUsed = used, s.guardCollections = collections;
    s.guardPn = s.rootPn, s.guardDn = s.rootDn;
}

// Nodes until the limits are read again: 1,024, or fewer where the node limit comes sooner, so
// that it holds to the node.
inline int64_t NodesToNextCheck(const MateSearch& s) {
    if (s.nodeLimit == 0 || s.nodes >= s.nodeLimit) return 1024;
    return std::min<int64_t>(1024, int64_t(s.nodeLimit - s.nodes));
}

// A node is counted where a position's moves are generated: a position expanded, or one whose
// replies are generated to see whether it is mate. Returns to the parent without generating
// moves count nothing, so that nodes per second mean the same on every problem. The limits are
// read every 1,024 nodes.
inline void CountNodes(MateSearch& s, int n) {
    s.nodes += n;
    if ((s.untilLimitCheck -= n) <= 0) {
        CheckLimits(s);
        GuardProgress(s);
        s.untilLimitCheck = NodesToNextCheck(s);
    }
}

// Fills the children of a new expansion; returns their count.
template <bool OR>
int Expand(MateSearch& s, Mochigoma hand, Child* c, bool inTable, uint8_t* pawnDropRefused) {
    Board& board = *s.board;
    int n;
    *pawnDropRefused = 0;
    CountNodes(s, 1);
    if (OR) {
        n = board.MakeChecks(s.attacker, s.scratch, pawnDropRefused);
        // An attacker in check answers through the legal-move rules, which leave out a mating
        // pawn drop without saying so: count it as refused.
        if (board.InCheck(s.attacker)) *pawnDropRefused = 1;
        if (*pawnDropRefused) s.pawnDropSeen = true;
    } else
        n = board.GenMoves(s.defender, s.scratch);
    int steps[8];
    const int stepCount = OR ? board.KingStepSquares(s.attacker, steps) : 0;
    for (int i = 0; i < n; ++i) {
        const Te m = s.scratch[i];
        Child& ch = c[i];
        ch.move = m;
        ch.hand = OR ? HandAfterAttack(hand, m) : hand;
        ch.key = MatePositionKey(board.NextKyokumen(m), !OR);
        // The lookups come soon: the bucket is on its way meanwhile.
        if (inTable) s.table->Prefetch(ch.key);
        ch.pn = OR ? 1 + board.KingFlightsAfterCheck(s.attacker, m, steps, stepCount) : 1;
        ch.dn = 1, ch.work = 0;
        ch.pieces = 0, ch.length = 0;
        ch.solved = false, ch.repetition = false, ch.repetitionPly = 0, ch.pathOrPawnDrop = false;
        ch.bounded = false;
        ch.twin = -1;
        if (OR && m.unpromote())
            for (int j = 0; j < n; ++j)
                if (s.scratch[j].promote() && s.scratch[j].from() == m.from() &&
                    s.scratch[j].to() == m.to())
                    ch.twin = int16_t(j);
    }
    return n;
}

template <bool OR>
void Mid(MateSearch& s, int ply, int depth, uint64_t key, Mochigoma hand, uint32_t thpn,
         uint32_t thdn, uint32_t work, NodeResult* out);

// A move that waits for others before it counts. At a defender node only the first open drop
// on each square counts: the others are mostly proved by the same capture once it is, through
// the table's hand rules, and counting them all would make every distant check look hopeless.
// At an attacker node a non-promotion waits for its promoting twin to fail (see Refresh), until
// the solve has met a refused pawn drop: from then on the problem may turn on one, as classics
// with an unpromoted bishop or rook do.
template <bool OR>
inline bool Waiting(const MateSearch& s, const Child* c, int i) {
    const Te m = c[i].move;
    if (OR) return c[i].twin >= 0 && !c[c[i].twin].solved && !s.pawnDropSeen;
    if (!m.IsDrop()) return false;
    const int to = m.to();
    for (int j = i - 1; j >= 0 && c[j].move.IsDrop() && c[j].move.to() == to; --j)
        if (!c[j].solved) return true;
    return false;
}

// A child's numbers from a table lookup or a search of it, and all it is known by once solved.
template <class Result>
inline void TakeNumbers(Child* ch, const Result& r) {
    ch->pn = r.pn, ch->dn = r.dn, ch->work = r.work;
    if (r.pn != 0 && r.dn != 0) return;
    ch->solved = true;
    ch->pieces = r.pieces;
    ch->length = r.length;
    ch->repetition = r.repetition;
    ch->repetitionPly = r.repetitionPly;
    ch->pathOrPawnDrop = r.pathOrPawnDrop;
    ch->bounded = r.bounded;
}

// Whether disproved child a refutes its parent more widely than disproved child b: on every
// path rather than on this one, for every bound rather than this one.
inline bool Refutes(const Child& a, const Child& b) {
    if (a.repetition != b.repetition) return !a.repetition;
    if (a.bounded != b.bounded) return !a.bounded;
    return a.repetition && a.repetitionPly > b.repetitionPly;
}

// Looks at the unsolved children again: the table may have learnt about them through another
// path. childPly is the children's ply, childDepth the plies they may take to mate.
template <bool OR>
inline void Refresh(MateSearch& s, Child* c, int n, int childPly, int childDepth, bool first) {
    const bool inTable = !Near(childDepth);
    if (inTable && !first)
        for (int i = 0; i < n; ++i)
            if (!c[i].solved) s.table->Prefetch(c[i].key);
    for (int i = 0; i < n; ++i) {
        Child& ch = c[i];
        if (ch.solved || Waiting<OR>(s, c, i)) continue;
        // A pawn, lance, bishop or rook that stays unpromoted only covers less than its
        // promoted twin, and less cover helps the attacker only where it makes a pawn drop no
        // longer mate. So where the twin failed without a refused pawn drop and without a
        // repetition, so does this move.
        if (OR && ch.twin >= 0) {
            const Child& twin = c[ch.twin];
            if (twin.dn == 0 && !twin.pathOrPawnDrop) {
                ch.pn = PN_INF, ch.dn = 0, ch.pieces = twin.pieces, ch.solved = true;
                ch.bounded = twin.bounded;
                continue;
            }
        }
        const int at = OnPath(s, Mix(ch.key, ch.hand));
        if (at >= 0) {
            ch.pn = PN_INF, ch.dn = 0, ch.pieces = ch.hand;
            ch.solved = true, ch.repetition = true, ch.repetitionPly = at, ch.pathOrPawnDrop = true;
            continue;
        }
        if (!inTable) {
            const uint64_t tag = NearTag(s, ch.key, ch.hand, childDepth);
            const NearResult& r = NearSlot(s, tag);
            if ((r.tag & ~NEAR_FLAGS) != tag) continue;
            ch.solved = true, ch.pieces = r.pieces;
            if (r.tag & NEAR_PROOF) {
                ch.pn = 0, ch.dn = PN_INF, ch.length = uint16_t(r.length);
            } else {
                ch.pn = PN_INF, ch.dn = 0;
                ch.pathOrPawnDrop = (r.tag & NEAR_PATH_OR_PAWN_DROP) != 0;
                ch.bounded = (r.tag & NEAR_UNBOUNDED) == 0;
            }
            continue;
        }
        MateProbe p;
        p.pn = ch.pn, p.dn = ch.dn, p.work = ch.work, p.pathOrPawnDrop = false;
        p.bounded = false;
        s.table->Probe(ch.key, ch.hand, childDepth, s.pathSignature, childPly, &p);
        TakeNumbers(&ch, p);
    }
}

// The new checks of an attacker node that leave the king no square to step to, made at once:
// one that mates proves the node without a search of its children, and the others start from
// the number of replies they leave (drops on one square counted once, as at defender nodes).
// Checks the table knew are left alone.
void FirstLook(MateSearch& s, Child* c, int n) {
    Board& board = *s.board;
    for (int i = 0; i < n; ++i) {
        Child& ch = c[i];
        if (ch.solved || ch.work != 0 || ch.pn != 1 || Waiting<true>(s, c, i)) continue;
        board.Move(s.attacker, ch.move);
        CountNodes(s, 1);
        const int replies = board.GenMoves(s.defender, s.replies);
        if (replies == 0) {
            Mochigoma proof = 0;
            if (Interposable(board, s.defender))
                proof = KeepDefenderLacks(0, ch.hand, board.Hand(s.defender));
            board.UndoMove(s.attacker, ch.move);
            s.table->StoreProof(ch.key, proof, 1, 0, 0);
            ch.pn = 0, ch.dn = PN_INF, ch.work = 1, ch.pieces = proof, ch.length = 0;
            ch.solved = true;
            return;
        }
        int distinct = 0;
        for (int j = 0; j < replies; ++j) {
            const Te m = s.replies[j];
            const Te before = j > 0 ? s.replies[j - 1] : Te(0);
            if (!(m.IsDrop() && j > 0 && before.IsDrop() && before.to() == m.to())) ++distinct;
        }
        board.UndoMove(s.attacker, ch.move);
        ch.pn = uint32_t(distinct);
    }
}

// An attacker node with one ply left: whether a check mates at once. The result and entries
// that searching its children would give, without expanding them or looking them up.
void MateInOne(MateSearch& s, uint64_t key, Mochigoma hand, uint32_t work, NodeResult* out) {
    Board& board = *s.board;
    uint8_t pawnDropRefused = 0;
    const uint64_t nodesAtEntry = s.nodes;
    CountNodes(s, 1);
    const int n = board.MakeChecks(s.attacker, s.scratch, &pawnDropRefused);
    if (board.InCheck(s.attacker)) pawnDropRefused = 1;
    if (pawnDropRefused) s.pawnDropSeen = true;
    if (n == 0) {
        out->work = AddWork(work, 1);
        out->pn = PN_INF, out->dn = 0;
        out->pieces = NoCheckDisproof(hand, board.Hand(s.defender));
        out->pathOrPawnDrop = pawnDropRefused != 0;
        s.table->StoreDisproof(key, out->pieces, out->work, out->pathOrPawnDrop, MATE_UNBOUNDED);
        KeepNear(s, key, hand, 1, *out);
        return;
    }
    int steps[8];
    const int stepCount = board.KingStepSquares(s.attacker, steps);
    for (int i = 0; i < n; ++i) {
        const Te m = s.scratch[i];
        // Most checks leave the king a square to step to, seen without making them.
        if (board.CheckLeavesKingMove(s.attacker, m, steps, stepCount)) continue;
        const Mochigoma after = HandAfterAttack(hand, m);
        board.Move(s.attacker, m);
        CountNodes(s, 1);
        if (board.GenMoves(s.defender, s.replies) == 0) {
            const Mochigoma defenderHand = board.Hand(s.defender);
            Mochigoma proof = 0;
            if (Interposable(board, s.defender)) proof = KeepDefenderLacks(0, after, defenderHand);
            const uint64_t childKey = MatePositionKey(board.hashKey, false);
            board.UndoMove(s.attacker, m);
            s.table->StoreProof(childKey, proof, 1, 0, 0);
            out->work = AddWork(work, s.nodes - nodesAtEntry);
            out->pn = 0, out->dn = PN_INF;
            out->pieces = ProofBeforeAttack(proof, m);
            out->length = 1;
            out->best = m.value;
            s.table->StoreProof(key, out->pieces, out->work, out->best, out->length);
            KeepNear(s, key, hand, 1, *out);
            return;
        }
        board.UndoMove(s.attacker, m);
    }
    out->work = AddWork(work, s.nodes - nodesAtEntry);
    out->pn = PN_INF, out->dn = 0;
    // Each escaping child holds for its own hand only, and that hand seen before the check
    // is this node's: the disproof holds for this hand.
    out->pieces = hand;
    out->pathOrPawnDrop = pawnDropRefused != 0;
    out->bounded = true;
    KeepNear(s, key, hand, 1, *out);
}

// Step 1 of a node: what is decided without its children. Beyond the ply limit or the child
// stack the line is left open: a failure that holds on this path only, and the root then
// claims no disproof. An attacker needs a ply to mate, a defender that has a move two; an
// attacker with one ply left tries its checks at once. True when *out is the node's result.
template <bool OR>
bool DecidedWithoutChildren(MateSearch& s, int ply, int depth, uint64_t key, Mochigoma hand,
                            uint32_t work, NodeResult* out) {
    if (ply >= MAX_PLY - 1 || s.childTop + MAX_MOVES > CHILD_STACK) {
        (ply >= MAX_PLY - 1 ? s.lengthCut : s.stackCut) = true;
        // Tied to the path above the root, as it were: what rests on it is kept by no table,
        // where another search, or another thread's, would take it for a disproof.
        out->pn = PN_INF, out->dn = 0, out->pieces = hand;
        out->repetition = true, out->repetitionPly = -1, out->pathOrPawnDrop = true;
        return true;
    }
    if (OR && depth < 1) {
        out->pn = PN_INF, out->dn = 0, out->pieces = hand, out->bounded = true;
        return true;
    }
    // A defender with no plies left to hold out escapes if it has any move.
    if (!OR && depth < 2 && s.board->GenMoves(s.defender, s.scratch) != 0) {
        CountNodes(s, 1);
        out->pn = PN_INF, out->dn = 0, out->pieces = hand, out->bounded = true;
        return true;
    }
    if (OR && depth == 1) {
        MateInOne(s, key, hand, work, out);
        return true;
    }
    return false;
}

// Step 2: a node without children. An attacker without a check fails, for every hand of the
// kinds it holds; a defender without a move is mated.
template <bool OR>
void SolveChildless(MateSearch& s, uint64_t key, Mochigoma hand, uint32_t work,
                    uint8_t pawnDropRefused, NodeResult* out) {
    const Board& board = *s.board;
    const Mochigoma defenderHand = board.Hand(s.defender);
    out->work = AddWork(work, 1);
    if (OR) {
        const Mochigoma disproof = NoCheckDisproof(hand, defenderHand);
        out->pn = PN_INF, out->dn = 0, out->pieces = disproof;
        out->pathOrPawnDrop = pawnDropRefused != 0;
        s.table->StoreDisproof(key, disproof, out->work, out->pathOrPawnDrop, MATE_UNBOUNDED);
    } else {
        Mochigoma proof = 0;
        if (Interposable(board, s.defender)) proof = KeepDefenderLacks(0, hand, defenderHand);
        out->pn = 0, out->dn = PN_INF, out->pieces = proof;
        s.table->StoreProof(key, proof, out->work, 0, 0);
    }
}

// A thread's own order of children: a hash of the child's key salted by the thread.
inline uint64_t ThreadOrder(const MateSearch& s, uint64_t key) {
    uint64_t x = (key ^ s.threadSalt) * 0xBF58476D1CE4E5B9ull;
    return x ^ (x >> 31);
}

// Step 3: the node's numbers from its children's, and the child to search next with the
// runner-up's number (the second least proof number at an attacker node, disproof number at
// a defender node).
struct NodeChoice {
    uint32_t pn, dn;
    int best;
    uint32_t second;
};
template <bool OR>
NodeChoice Choose(const MateSearch& s, const Child* c, int n, int depth) {
    NodeChoice k{0, 0, 0, PN_INF};
    uint32_t bestNumber = PN_INF;
    // The threads after the first break ties among their children each its own way.
    const auto before = [&](int i, uint32_t number) {
        return number < bestNumber ||
               (s.threadSalt != 0 && number == bestNumber && number != PN_INF &&
                ThreadOrder(s, c[i].key) < ThreadOrder(s, c[k.best].key));
    };
    if (OR) {
        k.pn = PN_INF, k.dn = 0;
        uint32_t largestDn = 0, open = 0;
        for (int i = 0; i < n; ++i) {
            if (Waiting<OR>(s, c, i)) continue;
            k.dn = AddNumbers(k.dn, c[i].dn);
            if (c[i].dn != 0) ++open, largestDn = std::max(largestDn, c[i].dn);
            if (before(i, c[i].pn)) {
                k.second = bestNumber, bestNumber = c[i].pn, k.best = i;
            } else if (c[i].pn < k.second) {
                k.second = c[i].pn;
            }
        }
        k.pn = bestNumber;
        // Within a bound, an attacker's many checks mostly fall to the same few replies:
        // counted as the hardest one and one for each other, not summed, they send the
        // defender above elsewhere less often.
        if (depth != MATE_UNBOUNDED && k.dn != 0 && k.dn != PN_INF && largestDn != PN_INF)
            k.dn = AddNumbers(largestDn, open - 1);
    } else {
        k.pn = 0, k.dn = PN_INF;
        for (int i = 0; i < n; ++i) {
            if (Waiting<OR>(s, c, i)) continue;
            k.pn = AddNumbers(k.pn, c[i].pn);
            if (before(i, c[i].dn)) {
                k.second = bestNumber, bestNumber = c[i].dn, k.best = i;
            } else if (c[i].dn < k.second) {
                k.second = c[i].dn;
            }
        }
        k.dn = bestNumber;
    }
    return k;
}

// Step 5a: a proved node. An attacker's proof is its shortest proved check's; a defender's
// needs every reply's pieces, and the longest reply's plies.
template <bool OR>
void KeepProof(MateSearch& s, int depth, uint64_t key, Mochigoma hand, const Child* c, int n,
               NodeResult* out) {
    if (OR) {
        int best = -1;
        for (int i = 0; i < n; ++i)
            if (c[i].pn == 0 && (best < 0 || c[i].length < c[best].length)) best = i;
        out->pieces = ProofBeforeAttack(c[best].pieces, c[best].move);
        out->length = uint16_t(std::min(0xFFFF, c[best].length + 1));
        out->best = c[best].move.value;
        s.table->StoreProof(key, out->pieces, out->work, out->best, out->length);
    } else {
        Mochigoma proof = 0;
        int longest = 0;
        for (int i = 0; i < n; ++i) {
            proof = PiecewiseMax(proof, c[i].pieces);
            longest = std::max(longest, int(c[i].length));
        }
        if (Interposable(*s.board, s.defender))
            proof = KeepDefenderLacks(proof, hand, s.board->Hand(s.defender));
        out->pieces = proof;
        out->length = uint16_t(std::min(0xFFFF, longest + 1));
        s.table->StoreProof(key, proof, out->work, 0, out->length);
    }
    if (Near(depth)) KeepNear(s, key, hand, depth, *out);
}

// Step 5b: a disproved node. An attacker's disproof needs every check's, a defender's is its
// refuting reply's: one that holds on every path and for every bound if there is. Repetitions
// of this node or of positions below it hold wherever the node stands; only those of positions
// above it tie the disproof to this path, and it is then kept by the parent only (and in the
// table under the signature of those positions).
template <bool OR>
void KeepDisproof(MateSearch& s, int ply, int depth, uint64_t key, Mochigoma hand, const Child* c,
                  int n, uint8_t pawnDropRefused, NodeResult* out) {
    bool repetition = false;
    int repetitionPly = ply;
    bool pathOrPawnDrop = false;
    bool bounded = false;
    Mochigoma disproof;
    if (OR) {
        disproof = 0xFFFFFFFFu;
        pathOrPawnDrop = pawnDropRefused != 0;
        for (int i = 0; i < n; ++i) {
            pathOrPawnDrop |= c[i].pathOrPawnDrop;
            bounded |= c[i].bounded;
            if (c[i].repetition) {
                repetition = true;
                repetitionPly = std::min(repetitionPly, c[i].repetitionPly);
            }
            disproof = PiecewiseMin(disproof, DisproofBeforeAttack(c[i].pieces, c[i].move));
        }
        disproof = LimitToHeldKinds(disproof, hand);
    } else {
        int best = -1;
        for (int i = 0; i < n; ++i)
            if (c[i].dn == 0 && (best < 0 || Refutes(c[i], c[best]))) best = i;
        repetition = c[best].repetition;
        pathOrPawnDrop = c[best].pathOrPawnDrop;
        bounded = c[best].bounded;
        if (repetition) repetitionPly = c[best].repetitionPly;
        disproof = c[best].pieces;
        if (c[best].move.IsDrop()) {
            const int kind = c[best].move.piece() & 7;
            if (HandCount(disproof, kind) > HandCount(hand, kind))
                disproof = SetHandCount(disproof, kind, HandCount(hand, kind));
        }
    }
    // A loop keeps its hands: such a disproof is not widened to other hands.
    if (repetition) disproof = hand;
    out->pieces = disproof;
    out->pathOrPawnDrop = pathOrPawnDrop;
    out->bounded = bounded;
    if (repetition && repetitionPly < ply) {
        out->repetition = true;
        out->repetitionPly = repetitionPly;
        if (!bounded && repetitionPly >= 0)
            s.table->StoreRepetition(key, hand, out->work, ply - repetitionPly,
                                     s.pathSignature[ply] ^ s.pathSignature[repetitionPly]);
    } else {
        // A disproof within a near bound is of use to this bound's searches only.
        const bool near = Near(depth);
        if (near) KeepNear(s, key, hand, depth, *out);
        if (!near || !bounded)
            s.table->StoreDisproof(key, disproof, out->work, pathOrPawnDrop,
                                   bounded ? depth : MATE_UNBOUNDED);
    }
}

// A node of the search (df-pn's multiple iterative deepening): it searches its children until
// it is solved or its numbers reach its thresholds. depth: the plies within which the mate must
// come (MATE_UNBOUNDED: any). work: what its entry said it had cost so far.
template <bool OR>
void Mid(MateSearch& s, int ply, int depth, uint64_t key, Mochigoma hand, uint32_t thpn,
         uint32_t thdn, uint32_t work, NodeResult* out) {
    Board& board = *s.board;
    const int side = OR ? s.attacker : s.defender;
    const uint64_t nodesAtEntry = s.nodes;
    out->repetition = false;
    out->pathOrPawnDrop = false;
    out->bounded = false;
    out->length = 0;
    out->best = 0;
    out->work = work;

    // Step 1. Decided without the children.
    if (DecidedWithoutChildren<OR>(s, ply, depth, key, hand, work, out)) return;
    if (depth <= SOLVE_IN_ONE_VISIT) thpn = PN_INF, thdn = PN_INF;

    // Step 2. The children: none, or onto the stack and this node onto the path.
    Child* c = s.children + s.childTop;
    uint8_t pawnDropRefused;
    const int childDepth = depth == MATE_UNBOUNDED ? MATE_UNBOUNDED : depth - 1;
    const int n = Expand<OR>(s, hand, c, !Near(childDepth), &pawnDropRefused);
    if (n == 0) {
        SolveChildless<OR>(s, key, hand, work, pawnDropRefused, out);
        return;
    }
    s.childTop += n;
    PushPath(s, Mix(key, hand));

    // Step 3. Search the most promising child until the node is solved or its thresholds are
    // reached. A child that came back with the numbers it went in with made no progress: the
    // next time it goes in with the widest thresholds this node has.
    NodeChoice k{0, 0, 0, PN_INF};
    int stuckChild = -1;
    for (int round = 0;; ++round) {
        if ((round & (REFRESH_EVERY - 1)) == 0)
            Refresh<OR>(s, c, n, ply + 1, childDepth, round == 0);
        if (OR && round == 0) FirstLook(s, c, n);
        k = Choose<OR>(s, c, n, depth);
        if (ply == 0) s.rootPn = k.pn, s.rootDn = k.dn;
        if (k.pn == 0 || k.dn == 0 || k.pn >= thpn || k.dn >= thdn || s.aborted) break;

        Child& ch = c[k.best];
        // 1+epsilon: the runner-up must fall a quarter behind before the search switches (more
        // where the guard has widened the margin).
        const bool widest = k.best == stuckChild;
        const ChildThresholds th = ThresholdsForChild<OR>(
            NodeNumbers{thpn, thdn, k.pn, k.dn, ch.pn, ch.dn, k.second}, s.epsilonQuarters, widest);
        const uint32_t pnBefore = ch.pn, dnBefore = ch.dn;
        NodeResult r;
        board.Move(side, ch.move);
        Mid<!OR>(s, ply + 1, childDepth, ch.key, ch.hand, th.pn, th.dn, ch.work, &r);
        board.UndoMove(side, ch.move);
        if (s.aborted) break;
        TakeNumbers(&ch, r);
        if (r.pn != pnBefore || r.dn != dnBefore) {
            stuckChild = -1;
        } else if (!widest) {
            ++s.stuckChildren;
            stuckChild = k.best;
        } else if (ply == 0) {
            // Not even the widest thresholds there are help: the margin is widened for all.
            Widen(s);
        } else {
            break;  // nothing here moves: the parent sees no change and widens in turn
        }
    }
    PopPath(s);

    // Step 4. What the node hands back, and keeps.
    out->pn = k.pn, out->dn = k.dn;
    out->work = AddWork(work, s.nodes - nodesAtEntry);
    if (!s.aborted) {
        if (k.pn == 0)
            KeepProof<OR>(s, depth, key, hand, c, n, out);
        else if (k.dn == 0)
            KeepDisproof<OR>(s, ply, depth, key, hand, c, n, pawnDropRefused, out);
        else
            s.table->StoreOpen(key, hand, k.pn, k.dn, out->work, depth);
    }
    s.childTop -= n;
}

}  // namespace

MateSearch* NewMateSearch() {
    MateSearch* search = new (std::nothrow) MateSearch();
    if (search == nullptr) return nullptr;
    void* children = mmap(nullptr, sizeof(Child) * CHILD_STACK, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    void* near = mmap(nullptr, sizeof(NearResult) * NEAR_SLOTS, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    search->children = children == MAP_FAILED ? nullptr : static_cast<Child*>(children);
    search->near = near == MAP_FAILED ? nullptr : static_cast<NearResult*>(near);
    if (search->children == nullptr || search->near == nullptr) {
        DeleteMateSearch(search);
        return nullptr;
    }
    return search;
}

void DeleteMateSearch(MateSearch* search) {
    if (search == nullptr) return;
    if (search->children != nullptr) munmap(search->children, sizeof(Child) * CHILD_STACK);
    if (search->near != nullptr) munmap(search->near, sizeof(NearResult) * NEAR_SLOTS);
    delete search;
}

void MateSearchKnownLength(MateSearch& s, int plies) {
    s.knownLength = plies;
}

void MateSearchSetThread(MateSearch& s, int thread, const std::atomic<bool>* decided) {
    s.thread = thread;
    s.threadSalt = thread == 0 ? 0 : (uint64_t(thread) * 0x9E3779B97F4A7C15ull) | 1;
    s.decided = decided;
}

void MateSearchNewSolve(MateSearch& s) {
    s.solveSalt = (s.solveSalt + 1) * 0xD6E8FEB86659FD93ull;
}

void RunMateSearch(MateSearch& s, MateTable& table, Board& board, int attacker, bool attackerToMove,
                   int bound, const MateLimits& limits, MateProgressFn progress, void* context,
                   long startClock, MateSearchRoot* root) {
    s.table = &table;
    s.board = &board;
    s.attacker = attacker;
    s.defender = attacker ^ GOTE;
    s.nodeLimit = limits.maxNodes;
    s.deadline = limits.deadline;
    s.startClock = startClock;
    s.lastProgress = startClock;
    s.stop = limits.stop;
    s.progress = progress;
    s.context = context;
    s.aborted = false;
    s.stopReason = MateStop::kNone;
    s.nodes = 0;
    s.untilLimitCheck = NodesToNextCheck(s);
    s.epsilonQuarters = 1;
    s.widenings = 0;
    s.stuckChildren = 0;
    s.rootPn = s.rootDn = 0;
    s.guardNodes = s.guardUsed = s.guardCollections = 0;
    s.guardPn = s.guardDn = 0;
    s.lengthCut = s.stackCut = false;
    s.pawnDropSeen = false;
    s.childTop = 0;
    s.pathDepth = 0;
    for (uint16_t& b : s.pathBucket) b = 0;
    root->result = 0;
    root->best = Te(0);
    root->length = 0;
    root->nodes = 0;
    root->stop = MateStop::kNone;
    root->widenings = 0;
    root->stuckChildren = 0;
    const uint64_t key = MatePositionKey(board.hashKey, attackerToMove);
    const Mochigoma hand = board.Hand(attacker);
    MateProbe p;
    p.pn = 1, p.dn = 1, p.work = 0, p.best = 0, p.length = 0;
    p.repetition = p.pathOrPawnDrop = p.bounded = false;
    s.pathSignature[0] = 0;
    s.table->Probe(key, hand, bound, s.pathSignature, 0, &p);
    NodeResult r;
    r.pn = p.pn, r.dn = p.dn, r.best = p.best, r.length = p.length, r.bounded = p.bounded;
    r.repetition = false;
    if (p.pn != 0 && p.dn != 0) {
        if (attackerToMove)
            Mid<true>(s, 0, bound, key, hand, PN_INF, PN_INF, p.work, &r);
        else
            Mid<false>(s, 0, bound, key, hand, PN_INF, PN_INF, p.work, &r);
    }
    root->nodes = s.nodes;
    root->widenings = s.widenings;
    root->stuckChildren = s.stuckChildren;
    if (s.aborted) {
        root->stop = s.stopReason;
        return;
    }
    if (r.pn == 0) {
        root->result = TSUMI;
        root->best = Te(r.best);
        root->length = r.length;
    } else if (r.dn == 0 && !r.repetition && !s.lengthCut && !s.stackCut) {
        root->result = FUTSUMI;
    } else {
        root->stop = s.lengthCut ? MateStop::kLength : MateStop::kWorkspace;
    }
}
