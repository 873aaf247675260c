// The hard-problem solver's entry: table sizing, one solve, and the mating line read back.
#include "mate_solver.h"

#include <cstdio>
#include <cstring>

#include "driver/platform.h"
#include "mate.h"
#include "mate_search.h"
#include "mate_table.h"

namespace {

size_t tableMebibytes = 0;

// MiB the system could give now without swapping, or 0 when it does not say.
size_t AvailableMebibytes() {
    FILE* f = fopen("/proc/meminfo", "r");
    if (f == nullptr) return 0;
    char line[256];
    size_t kib = 0;
    while (fgets(line, sizeof line, f) != nullptr)
        if (sscanf(line, "MemAvailable: %zu kB", &kib) == 1) break;
    fclose(f);
    return kib / 1024;
}

struct LineWalk {
    Board* board;
    int attacker;
    const MateLimits* limits;
    long startClock;
    uint64_t nodes;
    int length;
    Te* line;
};

// A proved position, as the table holds it; a proof lost to the table is searched again.
bool ProvedAt(LineWalk& w, bool attackerToMove, Mochigoma hand, MateProbe* p) {
    p->pn = 1, p->dn = 1, p->found = false;
    static const uint32_t noPath[1] = {0};
    MateTableProbe(MatePositionKey(w.board->hashKey, attackerToMove), hand, noPath, 0, p);
    if (p->pn == 0) return true;
    if (!attackerToMove) return false;
    MateSearchRoot root;
    RunMateSearch(*w.board, w.attacker, *w.limits, nullptr, nullptr, w.startClock, &root);
    w.nodes += root.nodes;
    if (root.result != TSUMI) return false;
    p->best = root.best.value;
    p->length = uint16_t(root.length);
    return true;
}

// Follows the proof from the root: the attacker's stored mating move, the defender's reply
// that holds out longest along the stored proofs (the first such in move order). Returns
// false when a step cannot be proved again within the limits.
bool WalkLine(LineWalk& w) {
    Board& board = *w.board;
    const int defender = w.attacker ^ GOTE;
    Te moves[MAX_MOVES];
    bool ok = true;
    int ply = 0;
    for (; ply < MATE_LINE_MAX; ++ply) {
        const bool attackerToMove = ply % 2 == 0;
        const Mochigoma hand = board.Hand(w.attacker);
        Te next(0);
        if (attackerToMove) {
            MateProbe p;
            if (!ProvedAt(w, true, hand, &p) || p.best == 0) {
                ok = false;
                break;
            }
            next = Te(p.best);
        } else {
            const int n = board.GenMoves(defender, moves);
            if (n == 0) break;  // mate
            int longest = -1;
            for (int i = 0; i < n; ++i) {
                board.Move(defender, moves[i]);
                MateProbe p;
                const bool proved = ProvedAt(w, true, hand, &p);
                board.UndoMove(defender, moves[i]);
                if (!proved) {
                    ok = false;
                    break;
                }
                if (int(p.length) > longest) longest = p.length, next = moves[i];
            }
            if (!ok) break;
        }
        w.line[ply] = next;
        board.Move(attackerToMove ? w.attacker : defender, next);
    }
    if (ply >= MATE_LINE_MAX) ok = false;
    w.length = ply;
    for (int i = ply - 1; i >= 0; --i) board.UndoMove(i % 2 == 0 ? w.attacker : defender, w.line[i]);
    return ok && ply % 2 == 1;
}

}  // namespace

bool MateTableResize(size_t mebibytes) {
    if (mebibytes < 1) mebibytes = 1;
    const size_t available = AvailableMebibytes();
    if (available != 0 && mebibytes > available) return false;
    if (!MateTableAllocate(mebibytes)) {
        tableMebibytes = 0;
        return false;
    }
    tableMebibytes = mebibytes;
    return true;
}

size_t MateTableMebibytes() { return tableMebibytes; }

void MateTableClear() {
    if (MateTableReady()) MateTableNewSolve();
}

int SolveMate(Board& board, int side, const MateLimits& limits, MateProgressFn progress,
              void* context, MateOutcome* out) {
    const long start = MilliClock();
    out->result = 0;
    out->length = 0;
    out->provenShortest = false;
    out->nodes = out->firstProofNodes = 0;
    out->firstProofMs = out->elapsedMs = 0;
    out->hashfullPermille = 0;
    if (!MateTableReady()) return 0;
    MateTableClear();
    MateSearchRoot root;
    RunMateSearch(board, side, limits, progress, context, start, &root);
    out->nodes = out->firstProofNodes = root.nodes;
    out->firstProofMs = MilliClock() - start;
    out->result = root.result;
    if (root.result == TSUMI) {
        LineWalk w{&board, side, &limits, start, 0, 0, out->line};
        if (WalkLine(w)) {
            out->length = w.length;
        } else {
            // The first move is proved; the rest of the line could not be read back in time.
            out->line[0] = root.best;
            out->length = 1;
        }
        out->nodes += w.nodes;
    }
    out->elapsedMs = MilliClock() - start;
    out->hashfullPermille = MateTableHashfull();
    return out->result;
}
