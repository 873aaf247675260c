// df-pn: proof and disproof numbers with thresholds at every node, over the tables of
// dfpn_hash. Attacker (OR) nodes expand the checks, defender (AND) nodes every legal reply.
#include "dfpn.h"

#include <algorithm>
#include <cstdint>

#include "base/output.h"
#include "counters.h"
#include "dfpn_hash_inline.h"
#include "mate.h"
#include "mate_hands.h"

Te dfpnMoveStack[DFPN_STACK_SIZE];
int dfpnStackLimit = DFPN_STACK_SIZE;
uint8_t pawnDropMateSeen;

namespace {

constexpr int INF = DFPN_INFINITE;
constexpr int LIMIT = DFPN_LIMIT;

// Proof and disproof pieces carried from a child to its parent across the move between them.
inline void AdjustPieces(Mochigoma* pieces, Te move) {
    if (*pieces == HAND_NONE) return;
    if (move.from() == 0) {
        *pieces += HandUnit[move.piece() & 0x0F];
        return;
    }
    const int captured = move.capture() & 0x0F;
    if (captured >= FU && captured <= HI && HandCount(*pieces, captured) >= 1)
        *pieces -= HandUnit[captured];
}

// A node needs room for the longest list a generator can write.
inline bool StackHasRoom(const Te* moves) {
    return moves + MAX_MOVES <= dfpnMoveStack + dfpnStackLimit;
}

// Lowers the depth of a node's own entry when it only depends on shallower positions.
inline void LowerOwnDepth(const Board& board, int side, int shallowestDepth) {
    DFPNVal* own = FindExactDFPN(board.hashKey, board.Hand(side), side);
    if (own == nullptr) return;
    if (own->depth > shallowestDepth) {
        own->depth = shallowestDepth;
        NoteChangedDFPN(own, side);
    } else if (own->depth == shallowestDepth && shallowestDepth > 0) {
        --own->depth;
        NoteChangedDFPN(own, side);
    }
}

// A node is entered again and again and needs its move list every time. A move list depends
// on the cells, the hand of the side to move and, for checks, the squares of the rook, bishop
// and lance numbers (the line checks go through them in number order), and on nothing else. So
// the lists of recent positions are kept, one slot per key, and a node whose position matches a
// slot in all of these copies the list instead of generating it. A kept list is exactly what
// the generator would write, so the search and every count are unchanged.
constexpr int KEPT_MOVES = 13;
constexpr uint32_t KEPT_SLOTS = 1u << 12;
struct alignas(64) KeptList {
    uint64_t tag;              // see TagOf
    uint8_t countPlusOne;      // 0: an empty slot
    uint8_t pawnDropMateSeen;  // the generator noted a pawn drop left out as mate
    Te moves[KEPT_MOVES];
};
static_assert(sizeof(KeptList) == 64, "a kept list is one cache line");
KeptList keptChecks[KEPT_SLOTS], keptEvasions[KEPT_SLOTS];

inline KeptList& KeptSlot(KeptList* lists, Kyokumen key) {
    return lists[uint32_t(key >> 40) & (KEPT_SLOTS - 1)];
}

// The numbers whose order the check generator follows: rooks 3-4, bishops 5-6, lances 19-22.
inline uint64_t SliderNumbering(const Board& board) {
    uint32_t low, high;
    __builtin_memcpy(&low, &board.knpos[3], sizeof(low));
    __builtin_memcpy(&high, &board.knpos[19], sizeof(high));
    return uint64_t(high) << 32 | low;
}

// One word for the key, the mover's hand and side, and the numbering. Two positions that differ
// in only one of them get different tags (the multipliers are odd); others share a tag by a
// chance of one in 2^64, as two positions share a key.
inline uint64_t TagOf(const Board& board, int side, uint64_t numbering) {
    const uint64_t mover = uint64_t(board.Hand(side)) << 1 | uint64_t(side == SENTE ? 0 : 1);
    return board.hashKey ^ (mover + 1) * 0x9E3779B97F4A7C15ull ^ numbering * 0xD6E8FEB86659FD93ull;
}

// Copies the whole slot: a fixed-size copy needs no loop, and the move stack has room.
inline int Replay(const KeptList& k, Te* moves, uint8_t* pawnDropMateSeen) {
    __builtin_memcpy(moves, k.moves, sizeof(k.moves));
    *pawnDropMateSeen |= k.pawnDropMateSeen;
    return k.countPlusOne - 1;
}

inline void Keep(KeptList& k, uint64_t tag, const Te* moves, int count, uint8_t pawnDropMateSeen) {
    k.tag = tag;
    k.countPlusOne = uint8_t(count + 1);
    k.pawnDropMateSeen = pawnDropMateSeen;
    __builtin_memcpy(k.moves, moves, sizeof(k.moves));
}

// MakeChecks, or the kept list of this position. With its own king in check the attacker's
// generator makes and takes back moves, which may renumber pieces: such lists are not kept.
int ChecksOf(Board& board, int side, Te* moves, uint8_t* pawnDropMateSeen) {
    KeptList& k = KeptSlot(keptChecks, board.hashKey);
    const uint64_t tag = TagOf(board, side, SliderNumbering(board));
    if (k.tag == tag && k.countPlusOne != 0) return Replay(k, moves, pawnDropMateSeen);
    uint8_t seen = 0;
    const int n = board.MakeChecks(side, moves, &seen);
    *pawnDropMateSeen |= seen;
    if (n <= KEPT_MOVES && !board.InCheck(side)) Keep(k, tag, moves, n, seen);
    return n;
}

// GenMoves of a defender in check, or the kept list; evasions follow no piece numbers.
int EvasionsOf(const Board& board, int side, Te* moves) {
    KeptList& k = KeptSlot(keptEvasions, board.hashKey);
    const uint64_t tag = TagOf(board, side, 0);
    uint8_t unused = 0;
    if (k.tag == tag && k.countPlusOne != 0) return Replay(k, moves, &unused);
    const int n = board.GenMoves(side, moves);
    if (n <= KEPT_MOVES) Keep(k, tag, moves, n, 0);
    return n;
}

// The children of a node are looked up again after every child search, and each child once
// more by itself when it is entered. A lookup whose key's stamp and the global epoch
// have not moved would read exactly the same entries, so its outcome (numbers, entry, depth
// and the hits it counted) is kept beside the move stack and replayed. The search and all its
// statistics are exactly those of doing every lookup.
struct ChildLookup {
    // The expansion whose child `key` is (low half; 0: nothing kept) and the tables' epoch
    // when looked up (high half; an old epoch: not yet looked up).
    uint64_t tag;
    uint32_t stamp;  // of the key when looked up
    int32_t pn, dn;  // the lookup's numbers; 1 and 1 without an entry
    int32_t depth;  // the exact entry's depth, NO_DEPTH (above every ply) without one
    Kyokumen key;
    DFPNVal* entry;
    uint64_t hits;  // the hits the lookup counted: hashHits in the low half, superiorHits high
};
constexpr int32_t NO_DEPTH = INT32_MAX;
ChildLookup childLookups[DFPN_STACK_SIZE];

inline uint64_t LookupTag(uint32_t node, uint32_t epoch) {
    return uint64_t(epoch) << 32 | node;
}

inline uint32_t NodeOf(const ChildLookup& c) {
    return uint32_t(c.tag);
}

// Every expansion of a node (one generated move list) gets its own serial, so that a kept
// lookup is known to be of the same child: same board, same move, same hand.
uint32_t lastExpansion = 0;

inline uint32_t NewExpansion() {
    if (++lastExpansion == 0) {
        // After 2^32 expansions a serial comes back: forget everything kept before.
        for (ChildLookup& c : childLookups) c.tag = 0;
        lastExpansion = 1;
    }
    return lastExpansion;
}

// What tells, for the children of expansion `node` looked up in the table of `side`, whether a
// record holds a lookup that would read the same entries again. Lookups store nothing, so it
// holds through a whole pass over the children.
struct Freshness {
    uint64_t tag;
    const uint32_t* stamps;

    Freshness(uint32_t node, int side)
        : tag(LookupTag(node, dfpnGlobalEpoch)), stamps(dfpnBits.keyStamps[side == SENTE ? 0 : 1]) {}

    uint32_t Stamp(Kyokumen key) const { return stamps[uint32_t(key) & DFPN_STAMP_MASK]; }
    bool Current(const ChildLookup& c) const { return c.tag == tag && c.stamp == Stamp(c.key); }
};

// Records for a list whose lookups are not kept (node 0: a list outside the search).
ChildLookup scratchLookups[MAX_MOVES];

// The children's records of expansion `node`, or scratch records when nothing is kept. Nothing
// needs writing first: a new expansion's serial is new and a scratch list is looked up as a new
// one, so no record is taken for current, and each child's key is made at its first lookup.
inline ChildLookup* ChildRecords(const Te* moves, uint32_t node) {
    // The search's lists lie on the move stack, with room for the longest (StackHasRoom).
    return node != 0 ? &childLookups[moves - dfpnMoveStack] : scratchLookups;
}

// The kept lookup of the child the search is about to enter. Nothing is stored between the
// parent's lookup of that child and the child's own lookup of itself, so the child replays it.
const ChildLookup* enteredChild = nullptr;
uint32_t enteredFrom = 0;  // the parent's expansion

// Before the move is made: the child's own store will read its home and head slot, which
// are loaded meanwhile.
inline void EnterChild(const Te* moves, int i, uint32_t node, int childSide, KeptList* lists) {
    enteredChild = &childLookups[moves - dfpnMoveStack + i];
    enteredFrom = node;
    PrefetchEntryDFPN(enteredChild->key, childSide);
    __builtin_prefetch(&KeptSlot(lists, enteredChild->key));
}

// A node's lookup of itself: the kept one its parent made when still current, else a new one.
template <bool checkTable>
inline DFPNVal* LookupSelf(Kyokumen key, Mochigoma hand, int side, int* pn, int* dn, int* depth) {
    const ChildLookup* c = enteredChild;
    enteredChild = nullptr;
    if (c != nullptr && enteredFrom != 0 && c->key == key &&
        Freshness(enteredFrom, side).Current(*c)) {
        CountHitsDFPN(c->hits);
        *pn = c->pn;
        *dn = c->dn;
        if (c->depth != NO_DEPTH) *depth = c->depth;
        return c->entry;
    }
    return checkTable ? LookupCheckDFPN(key, hand, side, pn, dn, depth)
                      : LookupAntiCheckDFPN(key, hand, side, pn, dn, depth);
}

// Hits of the lookups a pass makes or replays, added to the counters when it goes out of scope.
struct HitTally {
    uint64_t hits = 0;
    ~HitTally() { CountHitsDFPN(hits); }
};

// What a pass over the children of one expansion needs to look one of them up afresh.
struct ChildPass {
    const Board* board;
    Mochigoma hand;  // of the side to move in the children
    uint32_t node;
    Freshness fresh;
    const uint64_t* occupied;  // the occupied homes of the children's table
    DFPNSideTable tables;      // the children's table and its home masks

    ChildPass(const Board& b, int childSide, uint32_t expansion)
        : board(&b), hand(b.Hand(childSide)), node(expansion),
          fresh(expansion, childSide), occupied(OccupiedHomesDFPN(childSide)),
          tables(SideTableDFPN(childSide)) {}
};

// Looks a child up (attacker to move when checkTable) into its record.
template <bool checkTable, bool newExpansion>
[[gnu::always_inline]] inline void LookupAfresh(const ChildPass& pass, Te move,
                                                ChildLookup& c) {
    // The first lookup of this child in this expansion makes its key.
    if (newExpansion || NodeOf(c) != pass.node) c.key = pass.board->NextKyokumen(move);
    c.depth = NO_DEPTH;
    if (MayHoldDFPN(pass.occupied, c.key)) {
        const DFPNLookup r =
            checkTable
                ? LookupCheckCountedDFPN(c.key, pass.hand, pass.tables, &c.pn, &c.dn, &c.depth)
                : LookupAntiCheckCountedDFPN(c.key, pass.hand, pass.tables, &c.pn, &c.dn, &c.depth);
        c.entry = r.entry;
        c.hits = r.hits;
        // Without an entry the search takes a child as 1 and 1, whatever the hand-dominance
        // walk gave, so the record says so: the passes then treat it as an entry of those
        // numbers deep enough, which counts the same, without a branch on the entry.
        if (r.entry == nullptr) c.pn = c.dn = 1;
    } else {
        // What either lookup gives for a key without entries.
        c.entry = nullptr;
        c.pn = c.dn = 1;
        c.hits = 0;
    }
    c.stamp = pass.fresh.Stamp(c.key);
    c.tag = pass.fresh.tag;
}

// Replays the kept lookup of a child or makes it, and counts its hits. The first pass over a
// new expansion has nothing to replay: no record is current for a new serial.
template <bool checkTable, bool newExpansion>
[[gnu::always_inline]] inline const ChildLookup& LookupChild(const ChildPass& pass, Te move,
                                                             ChildLookup& c, HitTally* counted) {
    if (newExpansion || !pass.fresh.Current(c))
        LookupAfresh<checkTable, newExpansion>(pass, move, c);
    counted->hits += c.hits;
    return c;
}

struct Choice {
    int index = -1, pn = INF, dn = 0, second = INF;
};

// Keeps the smallest `primary` value (ties broken by the smaller `secondary`, earlier first)
// and the second-smallest primary value.
inline void Consider(Choice* c, int index, int primary, int secondary) {
    if (primary < c->pn) {
        c->second = c->pn;
        c->pn = primary;
        c->dn = secondary;
        c->index = index;
    } else if (primary <= c->second) {
        c->second = primary;
        if (primary == c->pn && secondary < c->dn) {
            c->dn = secondary;
            c->index = index;
        }
    }
}

// A node selects its next child right after recomputing its numbers, and nothing is stored in
// between, so the selection's lookups would read exactly what the recomputation just read.
// The recomputation therefore leaves its records for the selection, which is made from them
// only when the node goes on to search a child, and counts the hits its own lookups would.
struct Selection {
    const ChildLookup* children = nullptr;
    const Te* moves = nullptr;
    int count = 0, ply = 0;
    bool skipUnpromote = false;

    // The attacker's selection minimises pn and stops at a proved child; the defender's
    // minimises dn over every child (its Choice.pn holds the dn, Choice.dn the pn).
    template <bool attacker>
    Choice Take() const {
        return skipUnpromote ? TakeFrom<attacker, true>() : TakeFrom<attacker, false>();
    }

    template <bool attacker, bool skip>
    Choice TakeFrom() const {
        Choice normal, shallow;
        normal.index = 0;
        uint64_t hits = 0;
        for (int i = 0; i < count; ++i) {
            if (skip && moves[i].unpromote()) continue;
            const ChildLookup& c = children[i];
            hits += c.hits;
            // A record without an entry holds 1 and 1 and no depth (NO_DEPTH).
            const int cpn = c.pn, cdn = c.dn;
            const int primary = attacker ? cpn : cdn, secondary = attacker ? cdn : cpn;
            if (c.depth >= ply)
                Consider(&normal, i, primary, secondary);
            else
                Consider(&shallow, i, primary, secondary);
            if (attacker && normal.dn == INF) break;
        }
        CountHitsDFPN(hits);
        return normal.pn == INF && shallow.index >= 0 ? shallow : normal;
    }
};

// The passes go inline into the node functions, where their eleven arguments need no passing
// and the ones the node fixes (a selection to leave, the first-pass flags) fold away. GCC's
// own estimate of their size kept some of them apart.
template <bool newExpansion>
[[gnu::always_inline]] inline void MinOverChildren(Board& board, int side, int ply, int count,
                                                   Te* moves, int flag, Mochigoma* PP,
                                                   Mochigoma* DP, int* pn, int* dn, uint32_t node,
                                                   Selection* next);
template <bool newExpansion>
[[gnu::always_inline]] inline void SumOverChildren(Board& board, int side, int ply, int count,
                                                   Te* moves, Mochigoma* PP, Mochigoma* DP, int* pn,
                                                   int* dn, uint32_t node, Selection* next);

}  // namespace

int Board::MateDFPN(int side, int maxDepth, Te* answer, int* restNodes) {
    ++called_Board_MateDFPN;
    const int enemyKing = KingSquare(side ^ GOTE);
    if (enemyKing != 0 && (Kiki(side)[enemyKing] & KIKI_ATTACK_MASK) != 0) return TSUMI;
    int lpn, ldn, depth = 0;
    DFPNVal* entry = LookupCheckDFPN(hashKey, Hand(side), side, &lpn, &ldn, &depth);
    if (entry != nullptr) {
        if (entry->pn == 0) {
            *answer = entry->BestTe;
            return TSUMI;
        }
        if (entry->pn == INF) return FUTSUMI;
    }
    Mochigoma PP = HAND_NONE, DP = HAND_NONE;
    int pn = LIMIT, dn = LIMIT;
    pawnDropMateSeen = 0;
    const int maxPly = std::min(maxDepth, DFPN_MAX_PLY);
    enteredChild = nullptr;  // the root is looked up afresh
    int result = CheckMateDFPN(side, 0, maxPly, &PP, &DP, &pn, &dn, dfpnMoveStack, answer,
                               &pawnDropMateSeen, restNodes);
    if (result == 0)
        Print("PN=%dで詰み\n", pn);
    else if (result == INF)
        Print("PN=%dで不詰\n", pn);
    Print("Rest nodes=%d\n", *restNodes);
    return result == 0 ? TSUMI : result == INF ? FUTSUMI : 0;
}

int Board::CheckMateDFPN(int side, int ply, int maxPly, Mochigoma* PP, Mochigoma* DP, int* pn,
                         int* dn, Te* moves, Te* best, uint8_t* dropMateSeen, int* restNodes) {
    ++called_Board_CheckMateDFPN;
    ++tsumePlyNodes[ply];
    const int thpn = *pn, thdn = *dn;
    const Kyokumen key = hashKey;
    const Mochigoma hand = Hand(side);
    int lpn, ldn, depth = ply;
    DFPNVal* entry = LookupSelf<true>(key, hand, side, &lpn, &ldn, &depth);
    if (entry != nullptr) {
        if (lpn == 0) {
            *PP = entry->PP;
            *DP = entry->DP;
            *best = entry->BestTe;
            *pn = 0;
            *dn = INF;
            return 0;
        }
        if (lpn >= thpn || ldn >= thdn) {
            *pn = lpn;
            *dn = ldn;
            return lpn;
        }
    }
    if (!StackHasRoom(moves)) {
        *pn = *dn = LIMIT;
        return LIMIT;
    }
    ++tsume_nodes;
    const int n = ChecksOf(*this, side, moves, dropMateSeen);
    if (n == 0) {
        *pn = INF;
        *dn = 0;
        *DP = MissingKinds(hand, Hand(side ^ GOTE));
        *PP = HAND_NONE;
        StoreDFPN(key, hand, HAND_NONE, *DP, INF, 0, ply, Te(0), side);
        return INF;
    }
    if (ply > maxPly) {
        *pn = *dn = LIMIT;
        return LIMIT;
    }
    DFPNStoreMark own;
    // An entry met by the lookup is this position's own (a deciding one has returned).
    if (entry != nullptr)
        StoreOverDFPN(entry, key, hand, *PP, *DP, thpn, thdn, ply, Te(0), side, &own);
    else
        StoreDFPN(key, hand, *PP, *DP, thpn, thdn, ply, Te(0), side, &own);
    int mpn, sdn;
    Selection selection;
    const uint32_t node = NewExpansion();
    MinOverChildren<true>(*this, side, ply, n, moves, *dropMateSeen, PP, DP, &mpn, &sdn, node,
                          &selection);
    if (mpn == 0) {
        *best = moves[0];
        *pn = 0;
        *dn = INF;
        *DP = HAND_NONE;
        AdjustPieces(PP, moves[0]);
        StoreAgainDFPN(own, key, hand, *PP, HAND_NONE, 0, INF, ply, moves[0], side);
        return 0;
    }
    if (sdn == 0) {
        *pn = INF;
        *dn = 0;
        StoreAgainDFPN(own, key, hand, *PP, *DP, INF, 0, ply, Te(0), side);
        return INF;
    }
    Mochigoma acc = 0;
    for (;;) {
        if (thpn <= mpn || thdn <= sdn) {
            *pn = mpn;
            *dn = sdn;
            if (sdn == 0) *DP = acc;
            StoreAgainDFPN(own, key, hand, *PP, *DP, mpn, sdn, ply, Te(0), side);
            return mpn;
        }
        if (*restNodes <= 0) return DFPN_ABORT;
        --*restNodes;
        ++called_Board_SelectBestCheck;
        const Choice chosen = selection.Take<true>();
        const int i = chosen.index, bdn = chosen.dn, pn2 = chosen.second;
        int childDn;
        if (thdn + bdn < LIMIT)
            childDn = sdn < LIMIT ? thdn - sdn + bdn : 0;
        else
            childDn = sdn >= LIMIT ? std::min(thdn, bdn) : std::max(thdn, bdn);
        int childPn = std::min(thpn, pn2 + 1);
        const Te move = moves[i];
        EnterChild(moves, i, node, side ^ GOTE, keptEvasions);
        Move(side, move);
        Mochigoma childDP = *DP;
        AntiCheckMateDFPN(side ^ GOTE, ply + 1, maxPly, PP, &childDP, &childPn, &childDn, moves + n,
                          dropMateSeen, restNodes);
        UndoMove(side, move);
        if (childPn == 0) {
            // The proving move is stored with the result, so that a later lookup of this
            // position (a solve without clearing the tables) still names the mate.
            *best = move;
            AdjustPieces(PP, move);
            *pn = 0;
            *dn = INF;
            StoreAgainDFPN(own, key, hand, *PP, *DP, 0, INF, ply, move, side);
            return 0;
        }
        MinOverChildren<false>(*this, side, ply, n, moves, *dropMateSeen, PP, &acc, &mpn, &sdn,
                               node, &selection);
        if (mpn == 0) {
            *best = moves[0];
            *DP = HAND_NONE;
            AdjustPieces(PP, moves[0]);
            *pn = 0;
            *dn = INF;
            StoreAgainDFPN(own, key, hand, *PP, HAND_NONE, 0, INF, ply, moves[0], side);
            return 0;
        }
        sdn = std::min(sdn, INF);
    }
}

int Board::AntiCheckMateDFPN(int side, int ply, int maxPly, Mochigoma* PP, Mochigoma* DP, int* pn,
                             int* dn, Te* moves, uint8_t* dropMateSeen, int* restNodes) {
    ++called_Board_AntiCheckMateDFPN;
    ++tsumePlyNodes[ply];
    ++tsume_nodes;
    const int thpn = *pn, thdn = *dn;
    const Kyokumen key = hashKey;
    const Mochigoma hand = Hand(side);
    int lpn, ldn, depth = ply;
    DFPNVal* entry = LookupSelf<false>(key, hand, side, &lpn, &ldn, &depth);
    if (entry != nullptr) {
        if (lpn == 0) {
            *PP = entry->PP;
            *DP = entry->DP;
            *pn = 0;
            *dn = INF;
            return 0;
        }
        if (ldn == 0) {
            *PP = entry->PP;
            *DP = entry->DP;
            *pn = INF;
            *dn = 0;
            return INF;
        }
        if (lpn >= thpn || ldn >= thdn) {
            *pn = lpn;
            *dn = ldn;
            return lpn;
        }
    }
    if (!InCheck(side)) {
        Print("Error!:%s玉に王手がかかっていない！\n", side == SENTE ? "先手" : "後手");
        PrintKanji();
        *pn = INF;
        *dn = 0;
        return INF;
    }
    if (!StackHasRoom(moves)) {
        *pn = *dn = LIMIT;
        return LIMIT;
    }
    const int n = EvasionsOf(*this, side, moves);
    if (n == 0) {
        *PP = MissingKinds(hand, Hand(side ^ GOTE));
        *DP = HAND_NONE;
        *pn = 0;
        *dn = INF;
        StoreDFPN(key, hand, *PP, HAND_NONE, 0, INF, ply, Te(0), side);
        return 0;
    }
    if (ply > maxPly) {
        *pn = *dn = LIMIT;
        return LIMIT;
    }
    DFPNStoreMark own;
    // An entry met by the lookup is this position's own (a deciding one has returned).
    if (entry != nullptr)
        StoreOverDFPN(entry, key, hand, *PP, *DP, thpn, thdn, ply, Te(0), side, &own);
    else
        StoreDFPN(key, hand, *PP, *DP, thpn, thdn, ply, Te(0), side, &own);
    int spn, mdn;
    Selection selection;
    const uint32_t node = NewExpansion();
    SumOverChildren<true>(*this, side, ply, n, moves, PP, DP, &spn, &mdn, node, &selection);
    if (mdn == 0) {
        *pn = INF;
        *dn = 0;
        *PP = HAND_NONE;
        AdjustPieces(DP, moves[0]);
        StoreAgainDFPN(own, key, hand, HAND_NONE, *DP, INF, 0, ply, Te(0), side);
        return INF;
    }
    if (spn == 0) {
        *pn = 0;
        *dn = INF;
        StoreAgainDFPN(own, key, hand, *PP, *DP, 0, INF, ply, Te(0), side);
        return 0;
    }
    Mochigoma acc = 0;
    for (;;) {
        if (thpn <= spn || thdn <= mdn) {
            *pn = spn;
            *dn = mdn;
            if (spn == 0) *PP = acc;
            StoreAgainDFPN(own, key, hand, *PP, *DP, spn, mdn, ply, Te(0), side);
            return spn;
        }
        if (*restNodes <= 0) return DFPN_ABORT;
        --*restNodes;
        ++called_Board_SelectBestAntiCheck;
        const Choice chosen = selection.Take<false>();
        const int i = chosen.index, bpn = chosen.dn, dn2 = chosen.second;
        int childPn;
        if (thpn + bpn < LIMIT)
            childPn = spn < LIMIT ? thpn - spn + bpn : 0;
        else
            childPn = spn >= LIMIT ? std::min(thpn, bpn) : std::max(thpn, bpn);
        int childDn = std::min(thdn, dn2 + 1);
        const Te move = moves[i];
        EnterChild(moves, i, node, side ^ GOTE, keptChecks);
        Move(side, move);
        Mochigoma childPP = *PP;
        Te unused(0);
        CheckMateDFPN(side ^ GOTE, ply + 1, maxPly, &childPP, DP, &childPn, &childDn, moves + n,
                      &unused, dropMateSeen, restNodes);
        UndoMove(side, move);
        if (childDn == 0) {
            AdjustPieces(DP, move);
            *pn = INF;
            *dn = 0;
            StoreAgainDFPN(own, key, hand, *PP, *DP, INF, 0, ply, Te(0), side);
            return INF;
        }
        SumOverChildren<false>(*this, side, ply, n, moves, &acc, DP, &spn, &mdn, node, &selection);
        if (mdn == 0) {
            *PP = HAND_NONE;
            AdjustPieces(DP, moves[0]);
            *pn = INF;
            *dn = 0;
            StoreAgainDFPN(own, key, hand, HAND_NONE, *DP, INF, 0, ply, Te(0), side);
            return INF;
        }
        spn = std::min(spn, INF);
    }
}

namespace {

// CalcMinDFPN; when next is not null, it is left what the next SelectBestCheck chooses from.
// newExpansion: the first pass over a list just made; skip: the non-promoting twins are left
// out (flag 0).
template <bool newExpansion, bool skip>
[[gnu::always_inline]] inline void MinOverChildrenAs(Board& board, int side, int ply, int count,
                                                     Te* moves, Mochigoma* PP, Mochigoma* DP,
                                                     int* pn, int* dn, uint32_t node,
                                                     Selection* next) {
    ++called_Board_CalcMinDFPN;
    int minpn = INF, dnsum = 0, maxdn = 0, unresolved = 0;
    int shpn = INF, shdn = 0, shdepth = DFPN_MAX_PLY;
    const int defender = side ^ GOTE;
    ChildLookup* children = ChildRecords(moves, node);
    const ChildPass pass(board, defender, node);
    HitTally counted;
    for (int i = 0; i < count; ++i) {
        const Te move = moves[i];
        if (move.unpromote() && skip) continue;
        const ChildLookup& c = LookupChild<false, newExpansion>(pass, move, children[i], &counted);
        DFPNVal* const e = c.entry;
        const int cpn = c.pn, cdn = c.dn;
        // A record without an entry holds 1 and 1 and no depth: it counts here.
        if (__builtin_expect(c.depth >= ply, 1)) {
            dnsum = dnsum < LIMIT && cdn < LIMIT ? dnsum + cdn : std::max(dnsum, cdn);
            maxdn = std::max(maxdn, cdn);
            if (cdn != 0 && cdn != INF) ++unresolved;
            minpn = std::min(minpn, cpn);
        } else {
            shdn = std::max(shdn, cdn);
            shdepth = std::min(shdepth, c.depth);
            shpn = std::min(shpn, cpn);
        }
        // Only an entry proves (a lookup without one gives pn 1): minpn or shpn became 0.
        if (cpn == 0) {
            if (e->PP != HAND_NONE) *PP = e->PP;
            *DP = HAND_NONE;
            std::swap(moves[0], moves[i]);
            std::swap(children[0], children[i]);
            *pn = 0;
            *dn = INF;
            return;
        }
    }
    if (next != nullptr) *next = Selection{children, moves, count, ply, skip};
    if (dnsum != 0 && dnsum < LIMIT) dnsum = unresolved == 0 ? maxdn : maxdn + unresolved - 1;
    if (dnsum == 0 && shdn != 0) {
        LowerOwnDepth(board, side, shdepth);
        *DP = HAND_NONE;
        *pn = shpn;
        *dn = shdn;
        return;
    }
    if (dnsum == 0) {
        // Every child is disproved by its entry: their disproof pieces, combined.
        Mochigoma acc = 0;
        for (int i = 0; i < count && acc != HAND_NONE; ++i) {
            if (moves[i].unpromote() && skip) continue;
            const Mochigoma dp = children[i].entry->DP;
            acc = dp == HAND_NONE ? HAND_NONE : PiecewiseMax(acc, dp);
        }
        *PP = HAND_NONE;
        *DP = acc;
        *pn = minpn;
        *dn = 0;
        return;
    }
    *DP = HAND_NONE;
    *pn = minpn;
    *dn = dnsum;
}

template <bool newExpansion>
void MinOverChildren(Board& board, int side, int ply, int count, Te* moves, int flag, Mochigoma* PP,
                     Mochigoma* DP, int* pn, int* dn, uint32_t node, Selection* next) {
    if (flag == 0)
        MinOverChildrenAs<newExpansion, true>(board, side, ply, count, moves, PP, DP, pn, dn, node,
                                              next);
    else
        MinOverChildrenAs<newExpansion, false>(board, side, ply, count, moves, PP, DP, pn, dn, node,
                                               next);
}

// CalcSumDFPN; when next is not null, it is left what the next SelectBestAntiCheck chooses
// from.
template <bool newExpansion>
void SumOverChildren(Board& board, int side, int ply, int count, Te* moves, Mochigoma* PP,
                     Mochigoma* DP, int* pn, int* dn, uint32_t node, Selection* next) {
    ++called_Board_CalcSumDFPN;
    int mindn = INF, pnsum = 0, maxpn = 0, unresolved = 0, same = 0;
    int shdn = INF, shpn = 0, shdepth = DFPN_MAX_PLY;
    const int attacker = side ^ GOTE;
    ChildLookup* children = ChildRecords(moves, node);
    const ChildPass pass(board, attacker, node);
    HitTally counted;
    // Interpositions of different pieces on one square come together and count once.
    auto sameSquare = [&](int i) {
        const int to = moves[i].to();
        return i > 0 && moves[i - 1].to() == to && board.ban[to] == EMPTY;
    };
    for (int i = 0; i < count; ++i) {
        const ChildLookup& c =
            LookupChild<true, newExpansion>(pass, moves[i], children[i], &counted);
        DFPNVal* const e = c.entry;
        const int cpn = c.pn, cdn = c.dn;
        // A record without an entry holds 1 and 1 and no depth: it counts here.
        if (__builtin_expect(c.depth >= ply, 1)) {
            pnsum = pnsum < LIMIT && cpn < LIMIT ? pnsum + cpn : std::max(pnsum, cpn);
            maxpn = std::max(maxpn, cpn);
            if (cpn != 0 && cpn != INF) {
                ++unresolved;
                if (sameSquare(i)) ++same;
            }
            mindn = std::min(mindn, cdn);
        } else {
            shpn = std::max(shpn, cpn);
            shdepth = std::min(shdepth, c.depth);
            shdn = std::min(shdn, cdn);
        }
        // Only an entry disproves (a lookup without one gives dn 1): mindn or shdn became 0.
        if (cdn == 0) {
            if (e->DP != HAND_NONE) *DP = e->DP;
            *PP = HAND_NONE;
            std::swap(moves[0], moves[i]);
            std::swap(children[0], children[i]);
            *pn = INF;
            *dn = 0;
            return;
        }
    }
    if (next != nullptr) *next = Selection{children, moves, count, ply, false};
    if (pnsum != 0 && pnsum < LIMIT) {
        pnsum = maxpn + unresolved - same;
        if (unresolved > 0) pnsum -= 1;
        if (same > 0) pnsum += 1;
    }
    if (pnsum == 0 && shpn != 0) {
        LowerOwnDepth(board, side, shdepth);
        *PP = HAND_NONE;
        *pn = std::min(shpn, INF);
        *dn = shdn;
        return;
    }
    if (pnsum == 0) {
        FindExactDFPN(board.hashKey, board.Hand(side),
                      side);  // counts the hit, as every lookup does
        // Every child is proved by its entry: their proof pieces, combined.
        Mochigoma acc = 0;
        for (int i = 0; i < count && acc != HAND_NONE; ++i) {
            const Mochigoma pp = children[i].entry->PP;
            acc = pp == HAND_NONE ? HAND_NONE : PiecewiseMax(acc, pp);
        }
        *PP = acc;
        *DP = HAND_NONE;
        *pn = 0;
        *dn = mindn;
        return;
    }
    *PP = HAND_NONE;
    *pn = std::min(pnsum, INF);
    *dn = mindn;
}

}  // namespace

void Board::CalcMinDFPN(int side, int ply, int count, Te* moves, int flag, Mochigoma* PP,
                        Mochigoma* DP, int* pn, int* dn) {
    MinOverChildren<true>(*this, side, ply, count, moves, flag, PP, DP, pn, dn, 0, nullptr);
}

void Board::CalcSumDFPN(int side, int ply, int count, Te* moves, int /*flag*/, Mochigoma* PP,
                        Mochigoma* DP, int* pn, int* dn) {
    SumOverChildren<true>(*this, side, ply, count, moves, PP, DP, pn, dn, 0, nullptr);
}

namespace {

// A selection made afresh: the children of one list are looked up into scratch records and
// chosen from as the search chooses, each considered lookup's hits counted once.
template <bool attacker>
Choice SelectAfresh(const Board& board, int childSide, int count, const Te* moves,
                    bool skipUnpromote, int ply) {
    ChildLookup* children = ChildRecords(moves, 0);
    {
        HitTally uncounted;  // the selection counts the hits of the lookups it considers
        const ChildPass pass(board, childSide, 0);
        for (int i = 0; i < count; ++i)
            if (!skipUnpromote || !moves[i].unpromote())
                LookupChild<!attacker, true>(pass, moves[i], children[i], &uncounted);
        uncounted.hits = 0;
    }
    return Selection{children, moves, count, ply, skipUnpromote}.Take<attacker>();
}

}  // namespace

int Board::SelectBestCheck(int side, int count, const Te* moves, int flag, int ply, int* pn,
                           int* dn, int* pn2) {
    ++called_Board_SelectBestCheck;
    const Choice chosen = SelectAfresh<true>(*this, side ^ GOTE, count, moves, flag == 0, ply);
    *pn = chosen.pn;
    *dn = chosen.dn;
    *pn2 = chosen.second;
    return chosen.index;
}

int Board::SelectBestAntiCheck(int side, int count, const Te* moves, int /*flag*/, int ply, int* pn,
                               int* dn, int* dn2) {
    ++called_Board_SelectBestAntiCheck;
    // Mirror image on dn: Choice.pn holds the dn being minimised, Choice.dn the pn.
    const Choice chosen = SelectAfresh<false>(*this, side ^ GOTE, count, moves, false, ply);
    *pn = chosen.dn;
    *dn = chosen.pn;
    *dn2 = chosen.second;
    return chosen.index;
}
