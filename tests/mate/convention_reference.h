// Test reference: the value of a small position under the composers' convention, straight from
// its definition, with the slow reference generators and a copy of the board at every node.
//
// An attacker node is worth one ply more than its best check. A defender node is mated (0) when
// it has no legal reply. Otherwise the replies that are no interposition allow V plies: the most
// of one plus their values (0 when there is none). An interposition is futile when a check that
// captures the interposed piece, with the piece handed back to the defender, leads to a position
// worth V or less; every other reply counts one plus its value. The node is worth the most of V
// and of what the other replies count. Values above the bound asked for are not told apart.
#ifndef KAZANE_TESTS_MATE_CONVENTION_REFERENCE_H
#define KAZANE_TESTS_MATE_CONVENTION_REFERENCE_H

#include <cstdint>
#include <map>
#include <tuple>

#include "board/shogi.h"
#include "mate/interposition.h"

class ConventionReference {
  public:
    static constexpr int kNone = 1 << 20;  // more than the bound

    // plain: every interposition counts, as under plain rules (a reference for both).
    // loose: the other reading, where an interposition is futile when its capture still mates
    // within the plies asked for; the most any reading lets drop out.
    explicit ConventionReference(int attacker, bool plain = false, bool loose = false)
        : attacker_(attacker), plain_(plain), loose_(loose) {}

    // The value of `b` with the attacker to move, if at most `bound`; else kNone.
    int Attacker(const Board& b, int bound) {
        if (bound < 1) return kNone;
        auto key = Key(b, true, bound);
        auto it = memo_.find(key);
        if (it != memo_.end()) return it->second;
        Te checks[MAX_MOVES];
        const int n = b.MakeChecks_copy(attacker_, checks);
        int best = kNone;
        for (int i = 0; i < n; ++i) {
            Board next = b;
            next.Move(attacker_, checks[i]);
            // A mate that the pawn drop gives is no legal move.
            Te replies[MAX_MOVES];
            if (checks[i].IsDrop() && PieceKindOf(checks[i].piece()) == FU &&
                next.GenMoves(attacker_ ^ GOTE, replies) == 0)
                continue;
            const int limit = (best == kNone ? bound : best - 2) - 1;
            const int v = Defender(next, limit);
            if (v != kNone && v + 1 < best) best = v + 1;
        }
        memo_[key] = best;
        return best;
    }

    // The value of `b` with the defender to move (in check), if at most `bound`; else kNone.
    int Defender(const Board& b, int bound) {
        if (bound < 0) return kNone;
        auto key = Key(b, false, bound);
        auto it = memo_.find(key);
        if (it != memo_.end()) return it->second;
        const int defender = attacker_ ^ GOTE;
        Te replies[MAX_MOVES];
        const int n = b.GenMoves(defender, replies);
        int allowed = 0;  // V: what the replies without interposition allow
        for (int i = 0; i < n && allowed != kNone; ++i) {
            if (IsInterposition(replies[i])) continue;
            Board next = b;
            next.Move(defender, replies[i]);
            const int v = Attacker(next, bound - 1);
            allowed = v == kNone ? kNone : (v + 1 > allowed ? v + 1 : allowed);
        }
        int value = allowed;
        for (int i = 0; i < n && value != kNone; ++i) {
            if (!IsInterposition(replies[i])) continue;
            Board next = b;
            next.Move(defender, replies[i]);
            if (Futile(next, replies[i], loose_ ? bound : allowed)) continue;
            const int v = Attacker(next, bound - 1);
            value = v == kNone ? kNone : (v + 1 > value ? v + 1 : value);
        }
        if (value > bound) value = kNone;
        memo_[key] = value;
        return value;
    }

    // Whether the interposition `reply`, made on `after`, is futile against `allowed` plies.
    bool Futile(const Board& after, Te reply, int allowed) {
        if (plain_) return false;
        Te checks[MAX_MOVES];
        const int n = after.MakeChecks_copy(attacker_, checks);
        for (int i = 0; i < n; ++i) {
            if (checks[i].to() != reply.to() || checks[i].capture() == 0) continue;
            Board taken = after;
            taken.Move(attacker_, checks[i]);
            if (HandCaptureBack(taken, attacker_, checks[i]) &&
                Defender(taken, allowed) != kNone)
                return true;
        }
        return false;
    }

  private:
    using MemoKey = std::tuple<uint64_t, Mochigoma, Mochigoma, bool, int>;
    static MemoKey Key(const Board& b, bool attackerToMove, int bound) {
        return MemoKey(b.hashKey, b.handS, b.handG, attackerToMove, bound);
    }

    int attacker_;
    bool plain_;
    bool loose_;
    std::map<MemoKey, int> memo_;
};

#endif  // KAZANE_TESTS_MATE_CONVENTION_REFERENCE_H
