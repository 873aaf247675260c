// df-pn under the composers' convention, with the plain solver asked first at attacker nodes.
#include "convention_search.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>

#include "base/clock.h"
#include "base/memory.h"
#include "interposition.h"
#include "mate.h"
#include "mate_hands.h"
#include "mate_search.h"
#include "mate_table.h"

namespace {

constexpr uint32_t INF = 100000000;
// Sums stop below the root's thresholds, so a saturated number never reads as crossing them.
constexpr uint32_t SUM_MAX = INF - 2;

constexpr uint8_t KIND_MOVE = 0;      // a move: a check, or a defender's reply
constexpr uint8_t KIND_FUTILITY = 1;  // the capture of the interposed piece, handed back

// The clock and the stop flag are read once per so many nodes.
constexpr int LIMIT_CHECK_NODES = 256;

// The path's positions, counted by a hash of their keys: only a position counted there is
// looked for on the path itself.
constexpr int PATH_FILTER = 1 << 16;

// Why a disproof holds only here and now, so that it is neither stored nor, at the root, taken
// for an answer: it rests on positions of the path (a repetition), or on interpositions taken
// as no futile ones because the search could not tell within its budget whether they are.
constexpr uint8_t DOUBT_PATH = 1;
constexpr uint8_t DOUBT_WITNESS = 2;

// The nodes the search for a longest reply without interposition may take (see Witness) at
// first; a question left undecided for want of one is asked again with four times as many, up
// to the last.
constexpr uint64_t WITNESS_NODES = 4096;
constexpr uint64_t WITNESS_NODES_MAX = uint64_t(1) << 26;

}  // namespace

// A child of a node on the path, in the search's stack of children.
struct ConventionChild {
    uint64_t key;
    uint64_t boardKey;  // the board's key in the child, as the plain solver's table knows it
    Mochigoma hand;     // the attacker's, in the child
    Te move;
    uint32_t pn;
    uint32_t dn;
    int16_t depth;       // plies it is searched within
    int16_t length;      // proved: its plies to mate
    int16_t disproof;    // disproved: no mate within so many plies
    uint16_t leader;     // a defender's drop: the first child dropping on the same square
    uint8_t kind;        // KIND_MOVE or KIND_FUTILITY
    uint8_t interposed;  // an attacker child after an interposition that may be futile: its square
    uint8_t doubt;       // what its disproof rests on (DOUBT_*)
    uint8_t unsure;      // an interposition taken as no futile one for want of a witness
    uint8_t noPlainProof;  // the plain table held no proof within two plies more (Expand)
    uint8_t unused[3];
};
static_assert(sizeof(ConventionChild) == 48, "children are packed");

// One question's state, kept in the search from one question to the next.
struct ConventionRun {
    ConventionSearch* s;
    MateSolver* plain;
    Board* board;
    int attacker;
    int defender;
    const MateLimits* limits;
    ConventionCount* count;
    uint64_t path[CONVENTION_PATH_MAX];
    int pathLength;
    uint16_t filter[PATH_FILTER];
    int childTop;
    int untilLimitCheck;
    bool stopped;
    uint64_t softNodes;  // a nested search stops at this node count (0: none)
    bool softStopped;    // it did, and the question goes on
    uint64_t witnessNodes;  // the budget of a search for a witness (see Witness)
};

namespace {

using Run = ConventionRun;

struct NodeResult {
    uint32_t pn;
    uint32_t dn;
    int length;
    int disproof;
    uint8_t doubt;
    Te move;
};

uint32_t Add(uint32_t a, uint32_t b) {
    const uint64_t sum = uint64_t(a) + b;
    return sum >= SUM_MAX ? SUM_MAX : uint32_t(sum);
}

uint64_t Mix(uint64_t key) { return (key ^ (key >> 29)) * 0xBF58476D1CE4E5B9ull; }

// The key of a position: the board key, the side to move and the interposition square.
uint64_t NodeKey(uint64_t boardKey, bool attackerToMove, int interposed) {
    uint64_t key = boardKey;
    if (!attackerToMove) key ^= 0x5DEECE66D2B7E151ull;
    key ^= uint64_t(interposed) * 0xC2B2AE3D27D4EB4Full;
    return key == 0 ? 1 : key;
}

// A position with its hand, as the path knows it.
uint64_t PathKey(uint64_t key, Mochigoma hand) {
    return key ^ (uint64_t(hand) + 1) * 0x9E3779B97F4A7C15ull;
}

bool Live(const ConventionSearch& s, const ConventionEntry& e) {
    return e.key != 0 && e.generation == s.generation;
}

ConventionEntry* BucketOf(ConventionSearch& s, uint64_t key) {
    return s.entries + (Mix(key) & s.bucketMask) * CONVENTION_BUCKET;
}

// What the table knows of a position and hand, for a search within `depth` plies.
struct Known {
    bool proved;
    bool disproved;
    int length;    // proved: the plies of the proof
    int disproof;  // disproved: no mate within so many plies
    const ConventionEntry* exact;  // the entry of this very hand, or null
};

Known Probe(ConventionSearch& s, uint64_t key, Mochigoma hand, int depth) {
    Known k{false, false, CONVENTION_NO_PROOF, CONVENTION_NO_DISPROOF, nullptr};
    const ConventionEntry* b = BucketOf(s, key);
    for (int i = 0; i < CONVENTION_BUCKET; ++i) {
        const ConventionEntry& e = b[i];
        if (e.key != key || !Live(s, e)) continue;
        if (e.hand == hand) k.exact = &e;
        // More pieces in the attacker's hand never lengthen a mate: a proof serves every hand
        // that covers its own, a disproof every hand its own covers.
        if (e.proof <= depth && HandCovers(hand, e.hand) && e.proof < k.length)
            k.proved = true, k.length = e.proof;
        if (e.disproof >= depth && HandCovers(e.hand, hand) && e.disproof > k.disproof)
            k.disproved = true, k.disproof = e.disproof;
    }
    return k;
}

// The entry of (key, hand), made when missing in place of the one of the bucket that cost least
// work (an entry of another solve costs none).
ConventionEntry* EntryFor(ConventionSearch& s, uint64_t key, Mochigoma hand) {
    ConventionEntry* b = BucketOf(s, key);
    ConventionEntry* victim = &b[0];
    for (int i = 0; i < CONVENTION_BUCKET; ++i) {
        ConventionEntry& e = b[i];
        if (e.key == key && e.hand == hand && Live(s, e)) return &e;
        const bool live = Live(s, e), victimLive = Live(s, *victim);
        if (!live && victimLive)
            victim = &e;
        else if (live == victimLive && e.work < victim->work)
            victim = &e;
    }
    *victim = ConventionEntry{key, hand, 1, 1, 0, 0, 0, CONVENTION_NO_PROOF,
                              CONVENTION_NO_DISPROOF, -1, s.generation, 0, 0};
    return victim;
}

bool OnPath(const Run& r, uint64_t pathKey) {
    if (r.filter[pathKey & (PATH_FILTER - 1)] == 0) return false;
    for (int i = 0; i < r.pathLength; ++i)
        if (r.path[i] == pathKey) return true;
    return false;
}

bool Push(Run& r, uint64_t pathKey) {
    if (r.pathLength >= CONVENTION_PATH_MAX) return false;
    r.path[r.pathLength++] = pathKey;
    ++r.filter[pathKey & (PATH_FILTER - 1)];
    return true;
}

void Pop(Run& r) {
    const uint64_t pathKey = r.path[--r.pathLength];
    --r.filter[pathKey & (PATH_FILTER - 1)];
}

void Stop(Run& r, MateStop why) {
    if (!r.stopped) r.count->stop = why;
    r.stopped = true;
}

// Reads the clock and the stop flag once in a while, the node limit at every node.
bool OutOfLimits(Run& r) {
    if (r.stopped) return true;
    const MateLimits& l = *r.limits;
    if (r.softNodes != 0 && r.count->nodes >= r.softNodes) {
        r.stopped = r.softStopped = true;
        return true;
    }
    if (l.maxNodes != 0 && r.count->nodes >= l.maxNodes) Stop(r, MateStop::kNodes);
    if (--r.untilLimitCheck <= 0) {
        r.untilLimitCheck = LIMIT_CHECK_NODES;
        if (l.stop != nullptr && l.stop->load(std::memory_order_relaxed))
            Stop(r, MateStop::kStopped);
        else if (l.deadline > 0 && MilliClock() >= l.deadline)
            Stop(r, MateStop::kTime);
    }
    return r.stopped;
}

// What the plain solver's table holds for a child: a plain proof within `bound` plies, and its
// length. Only proofs count: a plain mate is one under the convention, a plain disproof tells
// nothing.
bool PlainProof(Run& r, const ConventionChild& c, bool childIsOr, int bound, int* length) {
    static const uint32_t noPath[1] = {0};
    MateProbe p;
    p.pn = 1, p.dn = 1, p.best = 0, p.length = 0;
    p.repetition = p.pathOrPawnDrop = p.bounded = false;
    r.plain->table.Probe(MatePositionKey(c.boardKey, childIsOr), c.hand, bound, noPath, 0, &p);
    *length = p.length;
    return p.pn == 0;
}

// A child's numbers from the tables, for a search within its depth.
void LookUpChild(Run& r, bool childIsOr, ConventionChild& c) {
    c.doubt = 0;
    if (OnPath(r, PathKey(c.key, c.hand))) {
        c.pn = INF, c.dn = 0, c.disproof = c.depth, c.doubt = DOUBT_PATH;
        return;
    }
    const Known k = Probe(*r.s, c.key, c.hand, c.depth);
    if (k.proved) {
        c.pn = 0, c.dn = INF, c.length = int16_t(k.length);
        return;
    }
    if (k.disproved) {
        c.pn = INF, c.dn = 0, c.disproof = int16_t(k.disproof);
        return;
    }
    // An attacker with no ply left for a check, and no interposition to take, fails.
    if (childIsOr && c.depth < 1 && c.interposed == 0) {
        c.pn = INF, c.dn = 0, c.disproof = 0;
        return;
    }
    // No proof within more plies is none within fewer: the table is not asked twice.
    int plainLength = 0;
    if (c.depth >= 0 && !c.noPlainProof && PlainProof(r, c, childIsOr, c.depth, &plainLength)) {
        c.pn = 0, c.dn = INF, c.length = int16_t(plainLength);
        return;
    }
    if (k.exact != nullptr && k.exact->depth == c.depth) {
        c.pn = k.exact->pn, c.dn = k.exact->dn;
        return;
    }
    c.dn = 1;
}

// Fills the children of a node at r.childTop; returns their count, or -1 when the stack of
// children is full. An attacker node's children are its checks within the plies left and, after
// an interposition, the captures of the interposed piece with the piece handed back; a defender
// node's are its replies.
int Expand(Run& r, bool orNode, int interposed, int depth) {
    Board& board = *r.board;
    Te moves[MAX_MOVES];
    ConventionChild* c = r.s->children + r.childTop;
    const int room = CONVENTION_CHILDREN_MAX - r.childTop;
    const Mochigoma hand = board.Hand(r.attacker);
    int count = 0;
    if (orNode) {
        uint8_t pawnDropSeen = 0;
        const int n = board.MakeChecks(r.attacker, moves, &pawnDropSeen);
        int steps[8];
        const int stepCount = board.KingStepSquares(r.attacker, steps);
        for (int i = 0; i < n; ++i) {
            const Te m = moves[i];
            const uint64_t boardKey = board.NextKyokumen(m);
            const uint64_t next = NodeKey(boardKey, false, 0);
            if (depth >= 1) {
                if (count >= room) return -1;
                ConventionChild& ch = c[count];
                ch.key = next, ch.boardKey = boardKey, ch.hand = HandAfterAttack(hand, m);
                ch.move = m, ch.kind = KIND_MOVE, ch.interposed = 0;
                ch.depth = int16_t(depth - 1);
                ch.pn = 1 + uint32_t(board.KingFlightsAfterCheck(r.attacker, m, steps, stepCount));
                // A check that mates under plain rules within two plies more is one a futile
                // interposition may bring within the plies left: it goes first.
                int plainLength = 0;
                const bool plainProof = PlainProof(r, ch, false, depth + 1, &plainLength);
                ch.pn = plainProof ? 1 : ch.pn + 2;
                ch.noPlainProof = plainProof ? 0 : 1;
                ch.leader = uint16_t(count++);
            }
            // The capture handed back leaves the attacker's hand as it was.
            if (interposed != 0 && m.to() == interposed && m.capture() != 0) {
                if (count >= room) return -1;
                ConventionChild& ch = c[count];
                ch.key = next, ch.boardKey = boardKey, ch.hand = hand;
                ch.move = m, ch.kind = KIND_FUTILITY, ch.interposed = 0;
                ch.depth = int16_t(depth + 1);
                ch.pn = 1;
                ch.noPlainProof = 0;
                ch.leader = uint16_t(count++);
            }
        }
    } else {
        const int n = board.GenMoves(r.defender, moves);
        for (int i = 0; i < n; ++i) {
            if (count >= room) return -1;
            const Te m = moves[i];
            const int square = IsInterposition(m) ? m.to() : 0;
            ConventionChild& ch = c[count];
            ch.boardKey = board.NextKyokumen(m);
            ch.key = NodeKey(ch.boardKey, true, square), ch.hand = hand;
            ch.move = m, ch.kind = KIND_MOVE, ch.interposed = uint8_t(square);
            ch.depth = int16_t(depth - 1);
            ch.pn = 1;
            ch.noPlainProof = 0;
            ch.leader = uint16_t(count);
            if (m.IsDrop())
                for (int j = 0; j < count; ++j)
                    if (c[j].move.IsDrop() && c[j].move.to() == m.to()) {
                        ch.leader = uint16_t(j);
                        break;
                    }
            ++count;
        }
    }
    for (int i = 0; i < count; ++i)
        c[i].length = 0, c[i].disproof = 0, c[i].dn = 1, c[i].doubt = 0, c[i].unsure = 0;
    return count;
}

void MakeChild(Run& r, bool orNode, const ConventionChild& c) {
    if (!orNode) {
        r.board->Move(r.defender, c.move);
        return;
    }
    r.board->Move(r.attacker, c.move);
    if (c.kind == KIND_FUTILITY) HandCaptureBack(*r.board, r.attacker, c.move);
}

void UndoChild(Run& r, bool orNode, const ConventionChild& c) {
    if (!orNode) {
        r.board->UndoMove(r.defender, c.move);
        return;
    }
    if (c.kind == KIND_FUTILITY) RetakeCapture(*r.board, r.attacker, c.move);
    r.board->UndoMove(r.attacker, c.move);
}

// Plies a child's length or disproof counts for at an attacker node: one more for a move, one
// less for a futile interposition's capture (the interposition and the capture are not counted).
inline int Through(const ConventionChild& c, int plies) {
    return c.kind == KIND_FUTILITY ? plies - 1 : plies + 1;
}

// The node's numbers, and once decided its length or disproof, from its children.
void Aggregate(bool orNode, int depth, const ConventionChild* c, int n, NodeResult* out) {
    out->doubt = 0;
    if (orNode) {
        uint32_t pn = INF, dn = 0;
        // With no ply left for a check, only the captures of an interposition were children.
        int length = CONVENTION_NO_PROOF, disproof = depth < 1 ? 0 : CONVENTION_NO_PROOF;
        // The checks' disproof numbers count as the hardest one's plus one for each other open
        // one: checks of one position mostly fail for the same reasons.
        uint32_t hardest = 0, others = 0;
        for (int i = 0; i < n; ++i) {
            pn = c[i].pn < pn ? c[i].pn : pn;
            if (c[i].dn > hardest) {
                if (hardest > 0) ++others;
                hardest = c[i].dn;
            } else if (c[i].dn > 0) {
                ++others;
            }
            if (c[i].pn == 0 && Through(c[i], c[i].length) < length)
                length = Through(c[i], c[i].length), out->move = c[i].move;
            if (c[i].dn == 0) {
                const int d = Through(c[i], c[i].disproof);
                disproof = d < disproof ? d : disproof;
                out->doubt |= c[i].doubt;
            }
        }
        dn = hardest == 0 ? 0 : Add(hardest, others);
        out->pn = pn, out->dn = pn == 0 ? INF : dn;
        out->length = length;
        out->disproof = disproof;
        return;
    }
    uint32_t pn = 0, dn = INF;
    int length = 0, sureDisproof = CONVENTION_NO_DISPROOF, doubtfulDisproof = sureDisproof;
    uint8_t doubt = 0;
    // Drops on one square count as their hardest: one capture there mostly settles them all.
    uint32_t most[MAX_MOVES];
    for (int i = 0; i < n; ++i) {
        if (c[i].leader == i)
            most[i] = c[i].pn;
        else if (c[i].pn > most[c[i].leader])
            most[c[i].leader] = c[i].pn;
    }
    for (int i = 0; i < n; ++i) {
        if (c[i].leader == i) pn = Add(pn, most[i]);
        dn = c[i].dn < dn ? c[i].dn : dn;
        if (c[i].pn == 0 && c[i].length + 1 > length) length = c[i].length + 1;
        if (c[i].dn == 0) {
            // A disproof that needs neither the path nor an interposition left unjudged is the
            // one kept.
            const int d = c[i].disproof + 1;
            const uint8_t why = c[i].doubt | (c[i].unsure ? DOUBT_WITNESS : 0);
            if (why == 0) {
                if (d > sureDisproof) sureDisproof = d;
            } else {
                doubt |= why;
                if (d > doubtfulDisproof) doubtfulDisproof = d;
            }
        }
    }
    const bool sure = sureDisproof != CONVENTION_NO_DISPROOF;
    out->doubt = dn == 0 && !sure ? doubt : 0;
    out->pn = dn == 0 ? INF : pn, out->dn = dn;
    out->length = length;
    out->disproof = sure ? sureDisproof : doubtfulDisproof;
}

void Store(Run& r, uint64_t key, Mochigoma hand, int depth, const NodeResult& res,
           uint64_t work) {
    // A disproof that holds only here and now is not kept.
    if (res.dn == 0 && res.doubt != 0) return;
    ConventionEntry* e = EntryFor(*r.s, key, hand);
    if (res.pn == 0) {
        if (res.length < e->proof) e->proof = int16_t(res.length), e->move = res.move.value;
    } else if (res.dn == 0) {
        if (res.disproof > e->disproof) e->disproof = int16_t(res.disproof);
    } else {
        e->pn = res.pn, e->dn = res.dn, e->depth = int16_t(depth);
    }
    const uint64_t w = uint64_t(e->work) + work;
    e->work = uint32_t(w > 0xFFFFFFFFu ? 0xFFFFFFFFu : w);
}

// The plain solver's answer for the position on the board: a plain mate within `depth` is one
// under the convention. A question that ran out of its budget is asked again, with twice the
// budget, each time the node is met again, up to the last level.
bool PlainMate(Run& r, uint64_t key, bool attackerToMove, int depth, NodeResult* out) {
    const Mochigoma hand = r.board->Hand(r.attacker);
    const Known k = Probe(*r.s, key, hand, depth);
    int level = 0;
    if (k.exact != nullptr && k.exact->oracle == depth) {
        if (k.exact->flags >= CONVENTION_ORACLE_FINAL) return false;
        level = k.exact->flags + 1;
    }
    MateLimits limits = *r.limits;
    limits.shortest = false;
    limits.maxNodes = r.s->oracleNodes << level;
    int length = 0;
    const int result =
        MateWithin(*r.plain, *r.board, r.attacker, attackerToMove, depth, limits, &length);
    ++r.count->plainQuestions;
    ConventionEntry* e = EntryFor(*r.s, key, hand);
    if (result == TSUMI && length <= depth) {
        out->pn = 0, out->dn = INF, out->length = length, out->doubt = 0, out->move = Te(0);
        if (length < e->proof) e->proof = int16_t(length), e->move = 0;
        return true;
    }
    // A question cut short by the deadline was not answered: it may be asked again.
    if (result == 0 && r.limits->deadline > 0 && MilliClock() >= r.limits->deadline) return false;
    e->oracle = int16_t(depth);
    e->flags = result == FUTSUMI || level + 1 >= CONVENTION_ORACLE_LEVELS
                   ? CONVENTION_ORACLE_FINAL
                   : uint8_t(level);
    return false;
}

void Mid(Run& r, uint64_t key, bool orNode, int interposed, bool afterFutility, int depth,
         uint32_t thpn, uint32_t thdn, NodeResult* out);

// Whether a reply that is no interposition holds out all `depth` plies of its defender node:
// not mated within depth - 3 after it. Only then may an interposition of the node be futile, as
// it is when capturing it mates within as many plies as those replies allow, and with depth
// plies left an interposition whose capture is needed for the mate is futile only at that
// length. (A node whose every reply is an interposition allows none but with no ply left.)
// 1: there is one; 0: there is none; -1: the search could not tell within WITNESS_NODES.
int Witness(Run& r, ConventionChild* c, int n, int depth, bool* sure) {
    *sure = true;
    if (depth <= 2) return 1;
    bool unknown = false;
    for (int i = 0; i < n; ++i) {
        if (IsInterposition(c[i].move)) continue;
        const Known k = Probe(*r.s, c[i].key, c[i].hand, depth - 3);
        if (k.disproved) return 1;
        if (k.proved) continue;
        if (!Push(r, PathKey(c[i].key, c[i].hand))) return -1;
        const uint64_t outer = r.softNodes;
        const uint64_t inner = r.count->nodes + r.witnessNodes;
        r.softNodes = outer != 0 && outer < inner ? outer : inner;
        MakeChild(r, false, c[i]);
        NodeResult sub{1, 1, 0, 0, 0, Te(0)};
        while (sub.pn != 0 && sub.dn != 0 && !r.stopped)
            Mid(r, c[i].key, true, 0, false, depth - 3, INF - 1, INF - 1, &sub);
        UndoChild(r, false, c[i]);
        Pop(r);
        const bool cut = r.softStopped;
        r.softNodes = outer;
        // A budget of an enclosing search that ran out stops that one too.
        if (cut && (outer == 0 || r.count->nodes < outer)) r.stopped = r.softStopped = false;
        if (r.stopped) return -1;
        if (cut || (sub.dn == 0 && (sub.doubt & DOUBT_WITNESS) != 0)) {
            unknown = true;
            continue;
        }
        // A reply that holds out by repetition on this path holds out here, and only here.
        if (sub.dn == 0) {
            *sure = sub.doubt == 0;
            return 1;
        }
    }
    return unknown ? -1 : 0;
}

// A witness found, or found missing, is kept in the defender node's entry for its depth: the
// node is expanded again and again, the searches for witnesses are most of the search (98% of
// the nodes on zukou 020 under -C), and their answers are not all found again in the table. On
// musou 091 under -C, two thirds of the questions were answered here; 0.65 of the nodes. One
// found only on this path is not kept.
constexpr int NO_WITNESS_KEPT = -2;

int KeptWitness(Run& r, uint64_t key, Mochigoma hand, int depth) {
    const Known k = Probe(*r.s, key, hand, depth);
    if (k.exact == nullptr || k.exact->witness >> 1 != uint16_t(depth + 1))
        return NO_WITNESS_KEPT;
    return k.exact->witness & 1;
}

void KeepWitness(Run& r, uint64_t key, Mochigoma hand, int depth, int witness) {
    EntryFor(*r.s, key, hand)->witness = uint16_t((depth + 1) << 1 | witness);
}

// The interpositions of a defender node, as children: futile ones where they may be (Witness),
// else as plain replies, marked when that was for want of an answer.
void JudgeInterpositions(Run& r, uint64_t key, int depth, ConventionChild* c, int n) {
    bool interposition = false, other = false;
    for (int i = 0; i < n; ++i) (IsInterposition(c[i].move) ? interposition : other) = true;
    if (!interposition) return;
    int witness = r.s->looseReading ? 1 : other ? NO_WITNESS_KEPT : depth == 0 ? 1 : 0;
    if (witness == NO_WITNESS_KEPT) {
        const Mochigoma hand = r.board->Hand(r.attacker);
        witness = KeptWitness(r, key, hand, depth);
        bool sure = false;
        if (witness == NO_WITNESS_KEPT) {
            witness = Witness(r, c, n, depth, &sure);
            if (witness >= 0 && sure && !r.stopped) KeepWitness(r, key, hand, depth, witness);
        }
    }
    if (witness == 1) return;
    for (int i = 0; i < n; ++i) {
        if (c[i].interposed == 0) continue;
        c[i].interposed = 0;
        c[i].key = NodeKey(c[i].boardKey, true, 0);
        c[i].unsure = witness < 0 ? 1 : 0;
    }
}

void Mid(Run& r, uint64_t key, bool orNode, int interposed, bool afterFutility, int depth,
         uint32_t thpn, uint32_t thdn, NodeResult* out) {
    out->doubt = 0, out->move = Te(0);
    out->pn = 1, out->dn = 1;
    if (OutOfLimits(r)) return;
    ++r.count->nodes;
    const uint64_t nodesBefore = r.count->nodes;
    const Mochigoma hand = r.board->Hand(r.attacker);

    // Step 1. The plain solver first: at an attacker node, and at the defender node a futile
    // capture leads to (the attacker node above it asked it for two plies less).
    const int asked = r.s->oracleDepth;
    if (orNode && depth >= asked && PlainMate(r, key, true, depth, out)) return;
    if (!orNode && afterFutility && depth >= asked + 1 && PlainMate(r, key, false, depth, out))
        return;

    // Step 2. The children; a node without any is decided.
    const int first = r.childTop;
    const int n = Expand(r, orNode, interposed, depth);
    if (n < 0) {
        Stop(r, MateStop::kWorkspace);
        return;
    }
    if (n == 0) {
        // No check at all fails at every depth; with no ply left for one, only at this one.
        if (orNode)
            out->pn = INF, out->dn = 0, out->disproof = depth >= 1 ? CONVENTION_NO_PROOF : 0;
        else
            out->pn = 0, out->dn = INF, out->length = 0;
        Store(r, key, hand, depth, *out, 1);
        return;
    }
    r.childTop += n;
    ConventionChild* c = r.s->children + first;
    if (!orNode) {
        JudgeInterpositions(r, key, depth, c, n);
        if (r.stopped) {
            r.childTop = first;
            return;
        }
    }
    for (int i = 0; i < n; ++i) LookUpChild(r, !orNode, c[i]);

    // Step 3. The df-pn loop: into the most proving child (attacker) or the most disproving
    // one (defender), within thresholds from its runner-up.
    for (;;) {
        Aggregate(orNode, depth, c, n, out);
        if (out->pn == 0 || out->dn == 0 || out->pn >= thpn || out->dn >= thdn) break;
        int best = -1;
        uint32_t bestValue = INF + 1, second = INF;
        for (int i = 0; i < n; ++i) {
            const uint32_t v = orNode ? c[i].pn : c[i].dn;
            if (v < bestValue)
                second = bestValue, bestValue = v, best = i;
            else if (v < second)
                second = v;
        }
        ConventionChild& ch = c[best];
        uint32_t childPn, childDn;
        // The runner-up bounds the best child with a quarter's margin (1+epsilon), so that
        // two close children do not take turns at every step.
        const uint32_t bound = second >= INF ? INF : Add(second, second / 4 + 1);
        if (orNode) {
            childPn = thpn < bound ? thpn : bound;
            childDn = Add(thdn - out->dn, ch.dn);
        } else {
            childDn = thdn < bound ? thdn : bound;
            childPn = Add(thpn - out->pn, ch.pn);
        }
        if (!Push(r, PathKey(ch.key, ch.hand))) {
            Stop(r, MateStop::kWorkspace);
            break;
        }
        MakeChild(r, orNode, ch);
        NodeResult sub;
        Mid(r, ch.key, !orNode, ch.interposed, ch.kind == KIND_FUTILITY, ch.depth, childPn,
            childDn, &sub);
        UndoChild(r, orNode, ch);
        Pop(r);
        if (r.stopped) break;
        ch.pn = sub.pn, ch.dn = sub.dn;
        if (sub.pn == 0) ch.length = int16_t(sub.length);
        if (sub.dn == 0) ch.disproof = int16_t(sub.disproof), ch.doubt = sub.doubt;
    }
    r.childTop = first;
    // Only what stands decided is worth keeping of a search cut short.
    if (r.stopped && out->pn != 0 && out->dn != 0) return;
    Store(r, key, hand, depth, *out, r.count->nodes - nodesBefore + 1);
}

}  // namespace

bool ConventionSearchResize(ConventionSearch& search, size_t mebibytes) {
    ConventionSearchRelease(search);
    if (mebibytes < 1) mebibytes = 1;
    size_t buckets = 1;
    while (buckets * 2 * CONVENTION_BUCKET * sizeof(ConventionEntry) <= mebibytes << 20)
        buckets *= 2;
    const size_t bytes = buckets * CONVENTION_BUCKET * sizeof(ConventionEntry);
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return false;
    // As in the plain table: lookups land anywhere, and with small pages nearly each one misses
    // the TLB (musou 004, six million nodes: 0.88 of the time).
    AdviseHugePages(p, bytes);
    search.entries = static_cast<ConventionEntry*>(p);
    search.bucketMask = buckets - 1;
    search.children =
        static_cast<ConventionChild*>(calloc(CONVENTION_CHILDREN_MAX, sizeof(ConventionChild)));
    search.run = static_cast<ConventionRun*>(calloc(1, sizeof(ConventionRun)));
    if (search.children == nullptr || search.run == nullptr) {
        ConventionSearchRelease(search);
        return false;
    }
    search.generation = 1;
    return true;
}

void ConventionSearchRelease(ConventionSearch& search) {
    if (search.entries != nullptr)
        munmap(search.entries,
               (search.bucketMask + 1) * CONVENTION_BUCKET * sizeof(ConventionEntry));
    free(search.children);
    free(search.run);
    search.entries = nullptr;
    search.children = nullptr;
    search.run = nullptr;
    search.bucketMask = 0;
}

void ConventionNewSolve(ConventionSearch& search) {
    if (!ConventionSearchReady(search)) return;
    if (++search.generation == 0) {
        memset(static_cast<void*>(search.entries), 0,
               (search.bucketMask + 1) * CONVENTION_BUCKET * sizeof(ConventionEntry));
        search.generation = 1;
    }
}

int ConventionWithin(ConventionSearch& search, MateSolver& plain, Board& board, int attacker,
                     bool attackerToMove, int interposed, int bound, const MateLimits& limits,
                     int* length, ConventionCount* count) {
    *length = 0;
    if (!ConventionSearchReady(search) || !MateSolverReady(plain)) return 0;
    if (bound > MATE_LINE_MAX) bound = MATE_LINE_MAX;
    if (!attackerToMove) interposed = 0;
    Run& r = *search.run;
    r.s = &search, r.plain = &plain, r.board = &board;
    r.attacker = attacker, r.defender = attacker ^ GOTE;
    r.limits = &limits, r.count = count;
    r.pathLength = 0, r.childTop = 0;
    r.untilLimitCheck = 1;
    r.stopped = r.softStopped = false;
    r.softNodes = 0;
    count->stop = MateStop::kNone;
    const uint64_t key = NodeKey(board.hashKey, attackerToMove, interposed);
    const Mochigoma hand = board.Hand(attacker);
    NodeResult res{1, 1, 0, 0, 0, Te(0)};
    const Known k = Probe(search, key, hand, bound);
    if (k.proved)
        res.pn = 0, res.length = k.length;
    else if (k.disproved)
        res.dn = 0;
    Push(r, PathKey(key, hand));
    for (r.witnessNodes = WITNESS_NODES;; r.witnessNodes *= 4) {
        while (res.pn != 0 && res.dn != 0 && !r.stopped)
            Mid(r, key, attackerToMove, interposed, false, bound, INF - 1, INF - 1, &res);
        const bool doubtful = res.dn == 0 && (res.doubt & DOUBT_WITNESS) != 0;
        if (!doubtful || r.stopped || r.witnessNodes >= WITNESS_NODES_MAX) break;
        res = NodeResult{1, 1, 0, 0, 0, Te(0)};
    }
    Pop(r);
    if (res.pn == 0) {
        *length = res.length;
        return TSUMI;
    }
    // A repetition of the root itself is a real one: perpetual check never mates.
    return res.dn == 0 && (res.doubt & DOUBT_WITNESS) == 0 ? FUTSUMI : 0;
}
