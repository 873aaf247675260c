// The hard-problem solver's entry: table sizing, one solve with its search for the shortest
// mate, and the mating line read back.
#include "mate_solver.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/clock.h"
#include "base/memory.h"
#include "mate.h"
#include "mate_search.h"
#include "mate_table.h"

namespace {

size_t tableMebibytes = 0;

// First proofs up to this long start the search for a shorter mate from one ply up; longer
// ones come down from the proof, since a long problem would take a step per two plies.
constexpr int ASCENT_FIRST_PLIES = 63;
// The nodes a step of the search for a shorter mate may take: four times the first proof's, and
// at least this many. An easy first proof would otherwise cut short the disproof of the bound
// below the mate, and a step that runs out leaves its bound to be searched again.
constexpr uint64_t STEP_NODES_AT_LEAST = 1000000;

// One solve's searches, all on the same board and table.
struct Solve {
    Board* board;
    int attacker;
    int defender;
    const MateLimits* limits;
    MateProgressFn progress;
    void* context;
    long startClock;
    uint64_t nodes;
    uint64_t stuckChildren;
    int widenings;
    const MateOutcome* out = nullptr;  // for the progress reports: the line read so far
};

// One search's progress report, passed on as the solve's: the nodes of the searches before it
// added, and the line read so far.
void SolveProgress(const MateProgress& search, void* context) {
    const Solve& v = *static_cast<const Solve*>(context);
    MateProgress p = search;
    p.nodes += v.nodes;
    if (v.out != nullptr) p.line = v.out->line, p.lineLength = v.out->length;
    v.progress(p, v.context);
}

// A mate within `bound` plies from the position on the board: TSUMI, FUTSUMI or 0. `nodes`
// caps this search below the solve's own limit (0: no cap of its own).
int Search(Solve& v, bool attackerToMove, int bound, MateSearchRoot* root, uint64_t nodes = 0) {
    MateLimits limits = *v.limits;
    if (nodes != 0 && (limits.maxNodes == 0 || nodes < limits.maxNodes)) limits.maxNodes = nodes;
    RunMateSearch(*v.board, v.attacker, attackerToMove, bound, limits,
                  v.progress != nullptr ? SolveProgress : nullptr, &v, v.startClock, root);
    v.nodes += root->nodes;
    v.stuckChildren += root->stuckChildren;
    v.widenings += root->widenings;
    return root->result;
}

// Whether the solve's own limits are spent: its deadline or its stop.
bool OutOfTime(const Solve& v) {
    if (v.limits->stop != nullptr && v.limits->stop->load(std::memory_order_relaxed)) return true;
    return v.limits->deadline > 0 && MilliClock() >= v.limits->deadline;
}

// What the table holds for the position on the board: a proof within `bound`, with its move
// and length.
bool ProofInTable(Solve& v, bool attackerToMove, int bound, MateProbe* p) {
    static const uint32_t noPath[1] = {0};
    p->pn = 1, p->dn = 1, p->found = false, p->best = 0, p->length = 0;
    p->repetition = p->pawnDrop = p->bounded = false;
    MateTableProbe(MatePositionKey(v.board->hashKey, attackerToMove),
                   v.board->Hand(v.attacker), bound, noPath, 0, p);
    return p->pn == 0;
}

// Takes back the first `plies` moves of the line.
void TakeBack(Solve& v, const Te* line, int plies) {
    for (int i = plies - 1; i >= 0; --i)
        v.board->UndoMove(i % 2 == 0 ? v.attacker : v.defender, line[i]);
}

// The first-proof line: the attacker's stored mating move, the defender's reply with the
// longest stored proof. A proof the table has lost is searched again. Returns the plies read,
// or 0 when a step could not be proved again within the limits.
int ProofLine(Solve& v, Te* line) {
    Board& board = *v.board;
    Te moves[MAX_MOVES];
    int ply = 0;
    bool ok = true;
    for (; ok && ply < MATE_LINE_MAX; ++ply) {
        Te next(0);
        if (ply % 2 == 0) {
            MateProbe p;
            MateSearchRoot root;
            if (ProofInTable(v, true, MATE_UNBOUNDED, &p) && p.best != 0)
                next = Te(p.best);
            else if (Search(v, true, MATE_UNBOUNDED, &root) == TSUMI)
                next = root.best;
            else
                ok = false;
        } else {
            const int n = board.GenMoves(v.defender, moves);
            if (n == 0) break;  // mate
            int longest = -1;
            for (int i = 0; ok && i < n; ++i) {
                board.Move(v.defender, moves[i]);
                MateProbe p;
                MateSearchRoot root;
                int length = -1;
                if (ProofInTable(v, true, MATE_UNBOUNDED, &p))
                    length = p.length;
                else if (Search(v, true, MATE_UNBOUNDED, &root) == TSUMI)
                    length = root.length;
                board.UndoMove(v.defender, moves[i]);
                if (length < 0) ok = false;
                if (length > longest) longest = length, next = moves[i];
            }
        }
        if (!ok) break;
        line[ply] = next;
        board.Move(ply % 2 == 0 ? v.attacker : v.defender, next);
    }
    TakeBack(v, line, ply);
    return ok && ply % 2 == 1 ? ply : 0;
}

// The line of a mate known to take exactly `plies`: at attacker nodes the first check (in
// generator order) that mates in the plies left, at defender nodes the first reply that is not
// mated sooner, so the defender holds out longest. Returns false when a step could not be
// decided within the limits.
bool ShortestLine(Solve& v, int plies, Te* line) {
    Board& board = *v.board;
    Te moves[MAX_MOVES];
    uint8_t pawnDropSeen = 0;
    int ply = 0;
    bool ok = true;
    for (int left = plies; ok && left > 0; --left, ++ply) {
        Te next(0);
        bool found = false;
        if (ply % 2 == 0) {
            const int n = board.MakeChecks(v.attacker, moves, &pawnDropSeen);
            // The table first, then a search: a check that mates within the plies left.
            for (int pass = 0; pass < 2 && !found; ++pass)
                for (int i = 0; i < n && !found; ++i) {
                    board.Move(v.attacker, moves[i]);
                    MateProbe p;
                    MateSearchRoot root;
                    found = pass == 0 ? ProofInTable(v, false, left - 1, &p)
                                      : Search(v, false, left - 1, &root) == TSUMI;
                    board.UndoMove(v.attacker, moves[i]);
                    if (found) next = moves[i];
                }
            ok = found;
        } else {
            const int n = board.GenMoves(v.defender, moves);
            if (n == 0) {
                ok = false;  // mated early: the length was not exact
                break;
            }
            int undecided = -1;
            for (int i = 0; i < n && !found; ++i) {
                // Every reply is mated within left - 1 plies; the longest are not within
                // left - 3.
                if (left - 3 < 1) {
                    found = true;
                } else {
                    board.Move(v.defender, moves[i]);
                    MateSearchRoot root;
                    const int r = Search(v, true, left - 3, &root);
                    board.UndoMove(v.defender, moves[i]);
                    found = r == FUTSUMI;
                    if (r == 0 && undecided < 0) undecided = i;
                }
                if (found) next = moves[i];
            }
            if (!found && undecided >= 0) {
                next = moves[undecided];
                found = true;
                ok = false;
            }
            if (!found) ok = false;
        }
        if (!found) break;
        line[ply] = next;
        board.Move(ply % 2 == 0 ? v.attacker : v.defender, next);
    }
    const bool mated = ok && board.GenMoves(v.defender, moves) == 0 && board.InCheck(v.defender);
    TakeBack(v, line, ply);
    return mated && ply == plies;
}

}  // namespace

bool MateTableResize(size_t mebibytes) {
    if (mebibytes < 1) mebibytes = 1;
    const long long available = MemAvailableBytes();
    if (available > 0 && mebibytes > size_t(available >> 20)) return false;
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
    out->stop = MateStop::kWorkspace;
    out->length = 0;
    out->provenShortest = false;
    out->nodes = out->firstProofNodes = 0;
    out->firstProofMs = out->elapsedMs = 0;
    out->hashfullPermille = 0;
    out->stuckChildren = 0;
    out->widenings = 0;
    if (!MateTableReady()) return 0;
    MateTableClear();
    MateSearchNewSolve();
    MateSearchKnownLength(0);
    Solve v{&board, side, side ^ GOTE, &limits, progress, context, start, 0, 0, 0};
    v.out = out;
    MateSearchRoot root;
    const int result = Search(v, true, MATE_UNBOUNDED, &root);
    out->nodes = out->firstProofNodes = v.nodes;
    out->firstProofMs = MilliClock() - start;
    out->result = result;
    out->stop = root.stop;
    if (result == TSUMI) {
        // The first proof's line, read while there is time: what is answered if the search
        // for a shorter mate runs out of it.
        out->length = ProofLine(v, out->line);
        if (out->length == 0) {
            out->line[0] = root.best;
            out->length = 1;  // only the first move is proved
        }
        // The proof's own bound on the mate, not the line's length: the line follows one
        // defender reply of several with equal stored bounds, and may end sooner.
        int plies = root.length;
        MateSearchKnownLength(plies);
        bool exact = false;
        if (limits.shortest) {
            const uint64_t step = std::max<uint64_t>(4 * out->firstProofNodes, STEP_NODES_AT_LEAST);
            // Bounds below `floor` are known to hold no mate; `stalled`: a search ran out of
            // its step at a bound from `floor` up.
            int floor = 1;
            bool stalled = false;
            // A short mate known: up from one ply, while each step comes cheap. Every bound
            // that holds no mate is one the proof of the length needs, tight bounds keep the
            // search out of long lines, and the first bound that holds a mate gives the
            // shortest.
            if (plies <= ASCENT_FIRST_PLIES) {
                for (; floor < plies; floor += 2) {
                    MateSearchRoot tight;
                    const int r = Search(v, true, floor, &tight, step);
                    if (r == FUTSUMI) continue;
                    if (r == TSUMI) {
                        plies = tight.length;
                        MateSearchKnownLength(plies);
                        exact = true;
                    } else {
                        stalled = true;
                    }
                    break;
                }
                if (floor >= plies) exact = true;
            }
            // Else down from the proof: a shorter mate, until none is left within two plies
            // less, while each step comes cheap, and above a bound that ran out already.
            while (!exact) {
                const int bound = plies - 2;
                if (bound < floor) {
                    exact = true;
                    break;
                }
                if (stalled && bound == floor) break;
                MateSearchRoot shorter;
                const int r = Search(v, true, bound, &shorter, step);
                if (r == TSUMI && shorter.length <= bound) {
                    plies = shorter.length;
                    MateSearchKnownLength(plies);
                } else {
                    exact = r == FUTSUMI;
                    stalled = r == 0;
                    break;
                }
            }
            // Then up from the floor, without a step: the first bound that holds a mate gives
            // the shortest.
            for (int bound = floor; stalled && !OutOfTime(v) && bound < plies; bound += 2) {
                MateSearchRoot tight;
                const int r = Search(v, true, bound, &tight);
                if (r == FUTSUMI) continue;
                if (r == TSUMI) {
                    plies = tight.length;
                    MateSearchKnownLength(plies);
                    exact = true;
                }
                stalled = false;
            }
            if (stalled && !OutOfTime(v)) exact = true;  // no mate below the one known
            static Te line[MATE_LINE_MAX];
            if (exact && ShortestLine(v, plies, line)) {
                memcpy(out->line, line, sizeof(Te) * plies);
                out->length = plies;
                out->provenShortest = true;
            } else if (plies < out->length) {
                const int length = ProofLine(v, line);
                if (length > 0 && length < out->length) {
                    memcpy(out->line, line, sizeof(Te) * length);
                    out->length = length;
                }
            }
        }
    }
    out->nodes = v.nodes;
    out->stuckChildren = v.stuckChildren;
    out->widenings = v.widenings;
    out->elapsedMs = MilliClock() - start;
    out->hashfullPermille = MateTableHashfull();
    return out->result;
}
