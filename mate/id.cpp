// Iterative-deepening mate search: a plain depth-first search over checks (attacker, OR)
// and evasions (defender, AND) with a ply limit that grows 3, 5, 7, ... Only exact results
// are stored, so the table stays valid across the iterations of one solve.
//
// Against a long-range check the defender's drops on the line are put off: a dropped piece
// would only be taken by the checker, so where the checker standing on that square already
// mates, no drop there can help.
#include "id.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/clock.h"
#include "base/memory.h"
#include "base/output.h"
#include "counters.h"
#include "dfpn.h"

alignas(1 << 21) HashTbl TsumeHash;  // on large-page boundaries

int idMoveLimit = ID_MOVE_ARRAY_SIZE;
const Te* idMovesEnd = nullptr;

namespace {

constexpr uint32_t INDEX_MASK = ID_TABLE_SIZE - 1;
constexpr int HEAD_SLOTS = 15;
constexpr int CHAIN_SLOTS = 15;
constexpr uint32_t PROBE_STEP = 58243;
constexpr int NO_ENTRY = -1;
constexpr int ABORT_NOT_IN_CHECK = 1583;

// Positions of both sides to move share one table: bit 0 of the key tells them apart.
inline Kyokumen SideKey(Kyokumen key, int side) {
    return side == GOTE ? key | 1 : key & ~Kyokumen(1);
}

inline uint32_t HeadSlot(Kyokumen sideKey, int i) {
    return (uint32_t(sideKey) + PROBE_STEP * uint32_t(i)) & INDEX_MASK;
}

inline uint32_t ChainSlot(Kyokumen sideKey, Mochigoma hand, int j) {
    return ((uint32_t(sideKey) ^ hand) + PROBE_STEP * uint32_t(j)) & INDEX_MASK;
}

inline TsumeVal* Next(const TsumeVal* e) {
    return e->NextEntry == NO_ENTRY ? nullptr : &TsumeHash[e->NextEntry];
}

inline void WriteEntry(TsumeVal* e, Kyokumen sideKey, Mochigoma hand, int result, Te bestTe) {
    e->Kyokumen = sideKey;
    e->Mochigoma = hand;
    e->result = result;
    e->BestTe = bestTe;
}

// Every generator writes without a bound check, so a node needs room for the longest list
// any of them can write before it generates.
inline bool ListFits(const Te* moves) {
    return idMovesEnd != nullptr && idMovesEnd - moves >= MAX_MOVES;
}

inline bool TimeIsUp(unsigned long timeLimit) {
    return (unsigned long)(MilliClock() - solveStartClock) >= timeLimit;
}

inline bool HasSquare(Te te) {
    return te.to() != 0 || te.from() != 0;
}

inline int Abs(int v) {
    return v < 0 ? -v : v;
}

[[noreturn]] void AbortNotInCheck(const Board& board, int side) {
    Print("Error!:%s玉に王手がかかっていない！\n", side == SENTE ? "先手" : "後手");
    board.PrintKanji();
    fflush(stdout);
    fprintf(stderr, "Abort:%s:%d\n", "Mate", ABORT_NOT_IN_CHECK);
    abort();
}

// The defender's replies moves[0..n) in order, each answered by the attacker. TSUMI when all
// are mated; otherwise the first other result, and a disproof is stored for the node.
int TryReplies(Board& board, int side, int ply, int depthLimit, Te* moves, int n,
               uint8_t* dropMateSeen, unsigned long timeLimit) {
    const Kyokumen key = board.hashKey;
    const Mochigoma attackerHand = board.Hand(side ^ GOTE);
    Te best(0);
    for (int i = 0; i < n; ++i) {
        const Te reply = moves[i];
        board.Move(side, reply);
        const int r = board.CheckMateID(side ^ GOTE, ply + 1, depthLimit, moves + n, &best,
                                        dropMateSeen, timeLimit);
        board.UndoMove(side, reply);
        if (r < TSUMI) {
            if (r == FUTSUMI) StoreID(key, attackerHand, FUTSUMI, Te(0), side);
            return r;
        }
    }
    return TSUMI;
}

}  // namespace

namespace {

// The slots the current solve filled, so that clearing costs what was used.
uint32_t idFilled[ID_TABLE_SIZE];
uint32_t idFilledCount = 0;

inline void NoteFilled(const TsumeVal* slot) { idFilled[idFilledCount++] = uint32_t(slot - TsumeHash); }

}  // namespace

void ClearHashID() {
    // The first clear of a run zeroes everything, which brings the table's pages into memory
    // (large ones where the system allows) before any solve is timed.
    static bool first = true;
    if (first) AdviseHugePages(TsumeHash, sizeof(TsumeHash));
    if (first || idFilledCount > ID_TABLE_SIZE / 8) {
        memset(TsumeHash, 0, sizeof(TsumeHash));
    } else {
        for (uint32_t i = 0; i < idFilledCount; ++i) memset(&TsumeHash[idFilled[i]], 0, sizeof(TsumeVal));
    }
    idFilledCount = 0;
    first = false;
}

TsumeVal* FindHeadID(Kyokumen key, int side) {
    const Kyokumen sideKey = SideKey(key, side);
    if (sideKey == 0) return nullptr;  // would match every empty slot
    for (int i = 0; i < HEAD_SLOTS; ++i) {
        TsumeVal* e = &TsumeHash[HeadSlot(sideKey, i)];
        if (e->Kyokumen == sideKey) return e;
    }
    return nullptr;
}

TsumeVal* LookupExactID(Kyokumen key, Mochigoma hand, int side) {
    for (TsumeVal* e = FindHeadID(key, side); e != nullptr; e = Next(e))
        if (e->Mochigoma == hand) {
            ++hashHits;
            return e;
        }
    return nullptr;
}

TsumeVal* LookupMateID(Kyokumen key, Mochigoma hand, int side) {
    for (TsumeVal* e = FindHeadID(key, side); e != nullptr; e = Next(e)) {
        if (e->Mochigoma == hand && e->result != TSUMI) {
            ++hashHits;
            return nullptr;
        }
        if (e->result == TSUMI && HandCovers(hand, e->Mochigoma)) {
            ++hashHits;
            ++superiorHits;
            return e;
        }
    }
    return nullptr;
}

void StoreID(Kyokumen key, Mochigoma hand, int result, Te bestTe, int side) {
    const Kyokumen sideKey = SideKey(key, side);
    if (sideKey == 0) return;  // would read as an empty slot
    for (int i = 0; i < HEAD_SLOTS; ++i) {
        TsumeVal* e = &TsumeHash[HeadSlot(sideKey, i)];
        if (e->Kyokumen == 0) {
            NoteFilled(e);
            WriteEntry(e, sideKey, hand, result, bestTe);
            e->NextEntry = NO_ENTRY;
            return;
        }
        if (e->Kyokumen != sideKey) {
            ++hashCollisions;
            continue;
        }
        TsumeVal* last = e;
        for (TsumeVal* t = e; t != nullptr; t = Next(t)) {
            if (t->Mochigoma == hand) {
                WriteEntry(t, sideKey, hand, result, bestTe);
                return;
            }
            last = t;
        }
        for (int j = 0; j < CHAIN_SLOTS; ++j) {
            const uint32_t x = ChainSlot(sideKey, hand, j);
            TsumeVal* slot = &TsumeHash[x];
            if (slot->Kyokumen != 0) continue;
            NoteFilled(slot);
            WriteEntry(slot, sideKey, hand, result, bestTe);
            slot->NextEntry = NO_ENTRY;
            last->NextEntry = int32_t(x);
            return;
        }
        return;  // the chain sequence is full: the result is dropped
    }
    if (hashOverflows == 0) Print("OVER MAX\n");
    ++hashOverflows;
}

int Board::MateID(int side, int maxDepth, Te* answer, unsigned long timeLimit) {
    if (TsumeVal* e = LookupExactID(hashKey, Hand(side), side)) {
        if (e->result == TSUMI) *answer = e->BestTe;
        if (HasSquare(*answer)) return e->result;
    }
    const long start = MilliClock();
    pawnDropMateSeen = 0;
    if (maxDepth < 3) return 0;
    Te moves[ID_MOVE_ARRAY_SIZE];
    const Te* savedEnd = idMovesEnd;
    idMovesEnd = moves + std::clamp(idMoveLimit, 0, ID_MOVE_ARRAY_SIZE);
    int result = 0;
    for (int depth = 3; depth <= maxDepth; depth += 2) {
        result = CheckMateID(side, 0, depth, moves, answer, &pawnDropMateSeen, timeLimit);
        if (result == TSUMI) {
            Print("%d手で詰み\n", depth);
            break;
        }
        if (result != 0) {
            Print("%d手で不詰\n", depth);
            break;
        }
        // The attacker nodes measure from the driver's clock base, which can lie a tick before
        // start. Time up by either clock ends the solve with the line: the next iterations
        // would come back at once and run the depth out without it.
        if ((unsigned long)(MilliClock() - start) >= timeLimit || TimeIsUp(timeLimit)) {
            Print("%d 手までで打ち切り(%lu 超えで打ち切り)\n", depth, timeLimit);
            break;
        }
    }
    idMovesEnd = savedEnd;
    return result;
}

int Board::CheckMateID(int side, int ply, int depthLimit, Te* moves, Te* best,
                       uint8_t* dropMateSeen, unsigned long timeLimit) {
    const Kyokumen key = hashKey;
    const Mochigoma hand = Hand(side);
    if (TsumeVal* e = LookupMateID(key, hand, side)) {
        *best = e->BestTe;
        // At the root the move is the answer: an entry without one does not end the search.
        if (HasSquare(*best) || ply != 0) return TSUMI;
    }
    if (!ListFits(moves)) return 0;
    ++tsume_nodes;
    if (TimeIsUp(timeLimit)) return 0;
    const int n = MakeChecks(side, moves, dropMateSeen);
    if (n == 0) {
        StoreID(key, hand, FUTSUMI, Te(0), side);
        return FUTSUMI;
    }
    int result = FUTSUMI;
    for (int i = 0; i < n; ++i) {
        const Te check = moves[i];
        // Not promoting only matters once a pawn-drop mate has been met.
        if (check.unpromote() && *dropMateSeen == 0) continue;
        Move(side, check);
        const int r =
            AntiCheckMateID(side ^ GOTE, ply + 1, depthLimit, moves + n, dropMateSeen, timeLimit);
        UndoMove(side, check);
        result = std::max(result, r);
        if (result == TSUMI) {
            *best = check;
            StoreID(key, hand, TSUMI, check, side);
            return TSUMI;
        }
    }
    // The depth is enforced at defender nodes; an undecided check leaves the node undecided.
    if (result == FUTSUMI) StoreID(key, hand, FUTSUMI, Te(0), side);
    return result;
}

int Board::AntiCheckMateID(int side, int ply, int depthLimit, Te* moves, uint8_t* dropMateSeen,
                           unsigned long timeLimit) {
    const Kyokumen key = hashKey;
    const Mochigoma attackerHand = Hand(side ^ GOTE);
    if (TsumeVal* e = LookupExactID(key, attackerHand, side)) return e->result;
    const uint32_t checkWord = Kiki(side ^ GOTE)[KingSquare(side)] & KIKI_ATTACK_MASK;
    if (checkWord == 0) AbortNotInCheck(*this, side);
    if (!ListFits(moves)) return 0;
    int deferred = 0;
    int n = GenEvasionsID(side, moves, checkWord, &deferred);
    ++tsume_nodes;
    if (n == 0) {
        if (deferred) {
            deferred = 0;
            n = InterposeID(side, ply, depthLimit, moves, dropMateSeen, timeLimit, checkWord);
        }
        if (n == 0) {
            StoreID(key, attackerHand, TSUMI, Te(0), side);
            return TSUMI;
        }
    }
    // Mate is recognised first, so iteration d still sees a mate at ply d + 2.
    if (ply >= depthLimit + 1) return 0;
    const int r = TryReplies(*this, side, ply, depthLimit, moves, n, dropMateSeen, timeLimit);
    if (r != TSUMI || !deferred) return r;  // proved through its replies: not stored
    const int drops = InterposeID(side, ply, depthLimit, moves, dropMateSeen, timeLimit, checkWord);
    if (drops <= 0) return TSUMI;
    return TryReplies(*this, side, ply, depthLimit, moves, drops, dropMateSeen, timeLimit);
}

int Board::GenEvasionsID(int side, Te* moves, uint32_t checkWord, int* deferred) const {
    int count = 0;
    if (checkWord & (checkWord - 1)) {  // double check
        GenKingMoves(side, &count, moves, 0);
        return count;
    }
    const int king = KingSquare(side);
    const int bit = __builtin_ctz(checkWord);
    const int step = DirStep[bit];
    if (bit < 16) {
        GenMovesTo(side, &count, moves, king - step);
        GenKingMoves(side, &count, moves, 0);
        return count;
    }
    const int checker = FirstOccupied(king, -step);
    GenMovesTo(side, &count, moves, checker);
    GenKingMoves(side, &count, moves, 0);
    if (king - step == checker) {
        *deferred = 0;
        return count;
    }
    for (int sq = king - step; sq != checker; sq -= step) GenMovesTo(side, &count, moves, sq);
    *deferred = 1;  // drops are left to InterposeID
    return count;
}

int Board::InterposeID(int side, int ply, int depthLimit, Te* moves, uint8_t* dropMateSeen,
                       unsigned long timeLimit, uint32_t checkWord) {
    const uint32_t longBits = checkWord & KIKI_LONG_MASK;
    if (longBits == 0) return 0;
    const int attacker = side ^ GOTE;
    const int king = KingSquare(side);
    const int step = DirStep[__builtin_ctz(longBits)];
    const int checker = FirstOccupied(king, -step);
    const int code = ban[checker];
    // A checker pinned across the line could not take a dropped piece: then the drops have to
    // be tried, and its own move there would leave the attacker's king in check.
    const bool checkerMoves = pin[checker] == 0 || Abs(pin[checker]) == Abs(step);
    const bool canPromote = !IsPromoted(code);
    int count = 0;
    for (int f = king - step; f != checker; f -= step) {
        bool mated = false;
        if (checkerMoves && canPromote &&
            (InPromotionZone(checker, attacker) || InPromotionZone(f, attacker))) {
            const Te promoting(f, checker, 1, code, 0);
            Move(attacker, promoting);
            mated = InCheck(side) && AntiCheckMateID(side, ply, depthLimit, moves + count,
                                                     dropMateSeen, timeLimit) == TSUMI;
            if (mated) StoreID(hashKey, Hand(attacker), TSUMI, promoting, side);
            UndoMove(attacker, promoting);
        }
        if (checkerMoves && !mated) {
            const Te plain(f, checker, 0, code, 0);
            Move(attacker, plain);
            mated = AntiCheckMateID(side, ply, depthLimit, moves + count, dropMateSeen,
                                    timeLimit) == TSUMI;
            if (mated) StoreID(hashKey, Hand(attacker), TSUMI, plain, side);
            UndoMove(attacker, plain);
        }
        if (!mated) GenDropsTo(side, &count, moves, f);
    }
    return count;
}
