// The end of a line under the convention, checked with the reference generators.
#include "convention_check.h"

#include <cstdio>

#include "interposition.h"
#include "line_check.h"

namespace {

// Futile interpositions nest only as deep as there are squares between a checker and the king.
constexpr int NESTING_MAX = 8;

// Positions already shown mated, so that the futility of one interposition square, met once per
// kind of piece dropped there, is walked once.
constexpr int KNOWN_MAX = 512;
struct Known {
    uint64_t key[KNOWN_MAX];
    Mochigoma hands[KNOWN_MAX][2];
    int count;
};

bool IsKnown(const Known& k, const Board& b) {
    for (int i = 0; i < k.count; ++i)
        if (k.key[i] == b.hashKey && k.hands[i][0] == b.handS && k.hands[i][1] == b.handG)
            return true;
    return false;
}

void Remember(Known& k, const Board& b) {
    if (k.count >= KNOWN_MAX) return;
    k.key[k.count] = b.hashKey;
    k.hands[k.count][0] = b.handS;
    k.hands[k.count][1] = b.handG;
    ++k.count;
}

bool Mated(const Board& position, int attacker, int nesting, Known& known) {
    const int defender = attacker ^ GOTE;
    if (!position.InCheck(defender)) return false;
    if (IsKnown(known, position)) return true;
    Te replies[MAX_MOVES];
    const int n = position.GenMoves(defender, replies);
    for (int i = 0; i < n; ++i) {
        const Te r = replies[i];
        if (!IsInterposition(r) || nesting >= NESTING_MAX) return false;
        Board after = position;
        after.Move(defender, r);
        Te checks[MAX_MOVES];
        const int m = after.MakeChecks_copy(attacker, checks);
        bool futile = false;
        for (int j = 0; j < m && !futile; ++j) {
            if (checks[j].to() != r.to() || checks[j].capture() == 0) continue;
            Board taken = after;
            taken.Move(attacker, checks[j]);
            futile = HandCaptureBack(taken, attacker, checks[j]) &&
                     Mated(taken, attacker, nesting + 1, known);
        }
        if (!futile) return false;
    }
    Remember(known, position);
    return true;
}

int Find(const Te* moves, int count, Te te) {
    for (int i = 0; i < count; ++i)
        if (moves[i].SameMove(te)) return i;
    return -1;
}

}  // namespace

bool MatedUnderConvention(const Board& position, int attacker) {
    if (attacker != SENTE && attacker != GOTE) return false;
    static Known known;
    known.count = 0;
    return Mated(position, attacker, 0, known);
}

int ConventionLineFault(const Board& start, int attacker, const Te* line, int length, char* why,
                        size_t whySize) {
    const int fault = MateLineFault(start, attacker, line, length, why, whySize);
    if (fault != length + 1 || length % 2 == 0) return fault;
    // The moves hold; the end is no plain mate. Replayed again to it, with the moves generated.
    Board board = start;
    Te moves[MAX_MOVES];
    for (int ply = 0; ply < length; ++ply) {
        const int side = ply % 2 == 0 ? attacker : attacker ^ GOTE;
        const int n = ply % 2 == 0 ? board.MakeChecks_copy(side, moves) : board.GenMoves(side, moves);
        const int found = Find(moves, n, line[ply]);
        if (found < 0) return ply + 1;
        board.Move(side, moves[found]);
    }
    if (!board.InCheck(attacker ^ GOTE)) return length + 1;
    if (!MatedUnderConvention(board, attacker)) {
        if (why != nullptr && whySize > 0)
            snprintf(why, whySize, "%d手目の後 無駄合でない応手がある", length);
        return length + 1;
    }
    if (why != nullptr && whySize > 0) why[0] = '\0';
    return 0;
}
