// The -V walk of a whole proof.
#include "proof_verify.h"

#include <cstdarg>
#include <cstdio>

#include "base/clock.h"
#include "board/usi_move.h"
#include "mate/mate.h"
#include "mate/mate_search.h"
#include "mate/mate_solver.h"
#include "mate/mate_table.h"

namespace {

// The positions verified so far, so that a position reached by transposition is walked once.
// Open addressing on the position key; a slot belongs to the walk whose generation it holds,
// so a new walk starts empty without clearing. When the set is nine tenths full, new positions
// are no longer remembered: the walk stays sound, only slower.
struct SeenSlot {
    uint64_t key;
    uint32_t hands[2];
    uint32_t generation;  // 0: never used
    uint32_t defenderToMove;
};
constexpr uint32_t SEEN_SLOTS = 1u << 19;  // 12 MiB
SeenSlot seen[SEEN_SLOTS];
uint32_t seenCount = 0;
uint32_t generation = 0;

// Defender replies of every defender node on the current path, stacked. GenMoves needs
// MAX_MOVES free entries to write into; real evasion lists are short, so this holds paths far
// deeper than any mating line's 1024 defender nodes would need in practice.
constexpr int REPLY_POOL = 1 << 18;
Te replyPool[REPLY_POOL];
Te checks[MAX_MOVES];  // scratch for the attacker node's check list
MateOutcome resolved;  // the re-solve of an attacker position off the line

uint32_t SlotOf(const Board& board, bool defenderToMove) {
    uint64_t h = board.hashKey ^ (uint64_t(board.handS) * 0x9E3779B97F4A7C15ull) ^
                 (uint64_t(board.handG) * 0xC2B2AE3D27D4EB4Full) ^ (defenderToMove ? 1 : 0);
    return uint32_t(h >> 40) & (SEEN_SLOTS - 1);
}

bool SameSlot(const SeenSlot& s, const Board& board, bool defenderToMove) {
    return s.key == board.hashKey && s.hands[0] == board.handS && s.hands[1] == board.handG &&
           s.defenderToMove == (defenderToMove ? 1u : 0u);
}

bool Seen(const Board& board, bool defenderToMove) {
    for (uint32_t i = SlotOf(board, defenderToMove);; i = (i + 1) & (SEEN_SLOTS - 1)) {
        const SeenSlot& s = seen[i];
        if (s.generation != generation) return false;
        if (SameSlot(s, board, defenderToMove)) return true;
    }
}

void Remember(const Board& board, bool defenderToMove) {
    if (seenCount >= SEEN_SLOTS / 10 * 9) return;
    uint32_t i = SlotOf(board, defenderToMove);
    while (seen[i].generation == generation) {
        if (SameSlot(seen[i], board, defenderToMove)) return;
        i = (i + 1) & (SEEN_SLOTS - 1);
    }
    seen[i] = {board.hashKey, {board.handS, board.handG}, generation, defenderToMove ? 1u : 0u};
    ++seenCount;
}

// An attacker position on the current path, and where its move came from: the line (-1) or
// the table of solve number `source` (0 the solve that gave the line, then each re-solve).
struct PathEntry {
    uint64_t key;
    Mochigoma hands[2];
    int source;
};
constexpr int FROM_LINE = -1;

struct Walk {
    MateSolver* solver;
    Board* board;
    int attacker;
    const Te* line;
    int length;
    long deadline;
    int replyTop;
    int solves;  // the number of the table the moves are now probed in
    ProofSize size;
    char* why;
    size_t whySize;
    PathEntry path[MATE_LINE_MAX / 2 + 1];  // by attacker ply / 2
};

bool Fail(Walk& w, const char* format, ...) __attribute__((format(printf, 2, 3)));
bool Fail(Walk& w, const char* format, ...) {
    if (w.why != nullptr && w.whySize > 0) {
        va_list args;
        va_start(args, format);
        vsnprintf(w.why, w.whySize, format, args);
        va_end(args);
    }
    return false;
}

const char* Usi(Te te, char text[USI_MOVE_SIZE]) {
    if (!TeToUsi(te, text, USI_MOVE_SIZE)) snprintf(text, USI_MOVE_SIZE, "%s", "?");
    return text;
}

// The mating move the table holds for the attacker to move, or 0.
Te TableMove(MateTable& table, const Board& board, int attacker) {
    static const uint32_t noPath[1] = {0};
    MateProbe p = {};
    p.pn = 1, p.dn = 1;
    table.Probe(MatePositionKey(board.hashKey, true), board.Hand(attacker), MATE_UNBOUNDED,
                noPath, 0, &p);
    return Te(p.pn == 0 ? p.best : 0);
}

// The position came up earlier on this path with its move from the table that is probed now:
// following that table again would go round for ever.
bool RepeatsInThisTable(const Walk& w, int ply) {
    const Board& board = *w.board;
    for (int i = ply / 2 - 1; i >= 0; --i) {
        const PathEntry& e = w.path[i];
        if (e.key == board.hashKey && e.hands[0] == board.handS && e.hands[1] == board.handG)
            return e.source == w.solves;
    }
    return false;
}

bool DefenderNode(Walk& w, int ply, bool onLine);

// The attacker to move at ply (plies from the root); onLine while the path is the line's.
// Off the line the move is the one the latest solve's table holds, so that the walk follows
// one proof and not pieces of several; a position missing from the table, or met again on its
// own path, is solved again and the walk goes on in the new table.
bool AttackerNode(Walk& w, int ply, bool onLine) {
    Board& board = *w.board;
    if (ply >= MATE_LINE_MAX) return Fail(w, "証明が %d 手を超える", MATE_LINE_MAX);
    if (w.deadline > 0 && MilliClock() >= w.deadline) return Fail(w, "%s", "時間切れ");
    if (Seen(board, false)) return true;
    Te te(0);
    int source = FROM_LINE;
    if (onLine && ply < w.length) {
        te = w.line[ply];
    } else {
        if (!RepeatsInThisTable(w, ply)) te = TableMove(w.solver->table, board, w.attacker);
        if (te.value == 0) {
            MateLimits limits;
            limits.deadline = w.deadline;
            limits.shortest = false;
            limits.maxNodes = PROOF_RESOLVE_NODES;
            ++w.solves;
            if (SolveMate(*w.solver, board, w.attacker, limits, nullptr, nullptr, &resolved) !=
                    TSUMI ||
                resolved.length < 1)
                return Fail(w, "%d手目を指す局面が %llu 局面以内に詰みと示せない", ply + 1,
                            (unsigned long long)PROOF_RESOLVE_NODES);
            te = resolved.line[0];
        }
        source = w.solves;
    }
    w.path[ply / 2] = {board.hashKey, {board.handS, board.handG}, source};
    const int count = board.MakeChecks_copy(w.attacker, checks);
    int found = -1;
    for (int i = 0; i < count && found < 0; ++i)
        if (checks[i].SameMove(te)) found = i;
    char usi[USI_MOVE_SIZE];
    if (found < 0) return Fail(w, "%d手目 %s は王手になる合法手でない", ply + 1, Usi(te, usi));
    // The generated move carries the capture the board really has.
    te = checks[found];
    board.Move(w.attacker, te);
    const bool ok = DefenderNode(w, ply + 1, onLine);
    board.UndoMove(w.attacker, te);
    if (ok) {
        ++w.size.attackerNodes;
        Remember(board, false);
    }
    return ok;
}

bool DefenderNode(Walk& w, int ply, bool onLine) {
    Board& board = *w.board;
    const int defender = w.attacker ^ GOTE;
    if (Seen(board, true)) return true;
    if (w.replyTop + MAX_MOVES > REPLY_POOL)
        return Fail(w, "%d手目で証明が深すぎて検証できない", ply);
    Te* replies = replyPool + w.replyTop;
    const int count = board.GenMoves(defender, replies);
    if (count == 0) {
        if (!board.InCheck(defender)) return Fail(w, "%d手目の後 玉方が王手されていない", ply);
    } else if (onLine && ply >= w.length) {
        return Fail(w, "手順の最後 (%d手目の後) で詰んでいない (応手 %d 通り)", ply, count);
    }
    w.replyTop += count;
    bool ok = true;
    for (int i = 0; i < count && ok; ++i) {
        const Te reply = replies[i];
        board.Move(defender, reply);
        ok = AttackerNode(w, ply + 1, onLine && reply.SameMove(w.line[ply]));
        board.UndoMove(defender, reply);
    }
    w.replyTop -= count;
    if (ok) {
        ++w.size.defenderNodes;
        Remember(board, true);
    }
    return ok;
}

}  // namespace

bool VerifyProof(MateSolver& solver, Board& board, int attacker, const Te* line, int length,
                 long deadline, ProofSize* size, char* why, size_t whySize) {
    if (why != nullptr && whySize > 0) why[0] = 0;
    *size = {0, 0};
    if (attacker != SENTE && attacker != GOTE) return false;
    if (++generation == 0) {
        // Every slot names a walk of the past again: forget them all once.
        for (SeenSlot& s : seen) s.generation = 0;
        generation = 1;
    }
    seenCount = 0;
    static Walk w;
    w = Walk{&solver, &board, attacker, line, line != nullptr ? length : 0, deadline, 0, 0,
             {0, 0},  why,    whySize,  {}};
    const bool ok = AttackerNode(w, 0, w.length > 0);
    *size = w.size;
    return ok;
}
