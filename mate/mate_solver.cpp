// The hard-problem solver's entry: table sizing, one solve with its search for the shortest
// mate, and the mating line read back.
#include "mate_solver.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/clock.h"
#include "base/memory.h"
#include "mate.h"
#include "mate_bounds.h"
#include "mate_search.h"
#include "mate_table.h"
#include "mate_threads.h"

namespace {

// First proofs up to this long start the search for a shorter mate from one ply up; longer
// ones come down from the proof, since a long problem would take a step per two plies.
constexpr int ASCENT_FIRST_PLIES = 63;
// The nodes a step of the search for a shorter mate may take: four times the first proof's, and
// at least this many. An easy first proof would otherwise cut short the disproof of the bound
// below the mate, and a step that runs out leaves its bound to be searched again.
constexpr uint64_t STEP_NODES_AT_LEAST = 1000000;
// The first turn's cap of a search of the line on one thread (see SearchWithoutCap): the
// line's searches are mostly small, and a few take millions of nodes.
constexpr uint64_t LINE_STEP_NODES = 1000000;

// One solve's searches, all on the same board and the solver's table.
struct Solve {
    MateSolver* solver;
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
    Te line[MATE_LINE_MAX];            // a line being read
    // The next searches run on this thread alone, helpers or not (see SearchWithoutCap).
    bool oneThread = false;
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

// Searches of a bound this small are over before threads could share them.
constexpr int SMALLEST_SHARED_BOUND = 9;

// The search of Search on every thread: the helpers from copies of the position, this thread
// on the board itself, until one decides the root. The root is the decider's; the nodes are
// all the threads'.
// `solveNodes`: what the solve's node limit leaves (0: none), shared out among the threads;
// `stepNodes`: a cap of this search's own (0: none), on each thread as on one alone.
void SearchOnThreads(Solve& v, bool attackerToMove, int bound, uint64_t solveNodes,
                     uint64_t stepNodes, MateSearchRoot* root) {
    MateSolver& solver = *v.solver;
    const int helpers = MateHelperCount(solver.helpers);
    std::atomic<bool> decided{false};
    MateTask task;
    task.table = &solver.table;
    task.board = *v.board;
    task.attacker = v.attacker;
    task.attackerToMove = attackerToMove;
    task.bound = bound;
    task.limits = *v.limits;
    uint64_t nodes = solveNodes == 0 ? 0 : (solveNodes + helpers) / (helpers + 1);
    if (stepNodes != 0 && (nodes == 0 || stepNodes < nodes)) nodes = stepNodes;
    task.limits.maxNodes = nodes;
    task.startClock = v.startClock;
    task.decided = &decided;
    RunOnHelpers(solver.helpers, task);
    MateSearchSetThread(*solver.search, 0, &decided);
    RunMateSearch(*solver.search, solver.table, *v.board, v.attacker, attackerToMove, bound,
                  task.limits, v.progress != nullptr ? SolveProgress : nullptr, &v, v.startClock,
                  root);
    decided.store(true, std::memory_order_relaxed);
    MateSearchRoot roots[MATE_THREADS_MAX];
    WaitForHelpers(solver.helpers, roots);
    MateSearchSetThread(*solver.search, 0, nullptr);
    for (int i = 0; i < helpers; ++i) {
        if (root->result == 0 && roots[i].result != 0) {
            const uint64_t nodes = root->nodes;
            *root = roots[i];
            root->nodes = nodes;
        }
        root->nodes += roots[i].nodes;
        root->stuckChildren += roots[i].stuckChildren;
        root->widenings += roots[i].widenings;
    }
}

// A mate within `bound` plies from the position on the board: TSUMI, FUTSUMI or 0. `nodes`
// caps this search below what the solve's own node limit leaves it (0: no cap of its own).
int Search(Solve& v, bool attackerToMove, int bound, MateSearchRoot* root, uint64_t nodes = 0) {
    MateLimits limits = *v.limits;
    // The solve's node limit holds for all its searches together.
    if (limits.maxNodes != 0) {
        if (v.nodes >= limits.maxNodes) {
            *root = MateSearchRoot{0, 0, Te(0), 0, MateStop::kNodes, 0, 0};
            return 0;
        }
        limits.maxNodes -= v.nodes;
    }
    if (v.solver->helpers != nullptr && !v.oneThread && bound >= SMALLEST_SHARED_BOUND)
        SearchOnThreads(v, attackerToMove, bound, limits.maxNodes, nodes, root);
    else {
        if (nodes != 0 && (limits.maxNodes == 0 || nodes < limits.maxNodes)) limits.maxNodes = nodes;
        RunMateSearch(*v.solver->search, v.solver->table, *v.board, v.attacker, attackerToMove,
                      bound, limits, v.progress != nullptr ? SolveProgress : nullptr, &v,
                      v.startClock, root);
    }
    v.nodes += root->nodes;
    v.stuckChildren += root->stuckChildren;
    v.widenings += root->widenings;
    return root->result;
}

// Whether the solve's own limits are spent: its deadline, its stop or its nodes.
bool OutOfLimits(const Solve& v) {
    if (v.limits->stop != nullptr && v.limits->stop->load(std::memory_order_relaxed)) return true;
    if (v.limits->maxNodes != 0 && v.nodes >= v.limits->maxNodes) return true;
    return v.limits->deadline > 0 && MilliClock() >= v.limits->deadline;
}

// What the table holds for the position on the board: a proof within `bound`, with its move
// and length.
bool ProofInTable(Solve& v, bool attackerToMove, int bound, MateProbe* p) {
    static const uint32_t noPath[1] = {0};
    p->pn = 1, p->dn = 1, p->best = 0, p->length = 0;
    p->repetition = p->pathOrPawnDrop = p->bounded = false;
    v.solver->table.Probe(MatePositionKey(v.board->hashKey, attackerToMove),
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

// A search without a cap of its own. On threads, turns about with one thread, each with a cap
// that doubles: where a bound holds no mate, threads that part ways over one table must each
// disprove their own subtrees and may take many times the nodes of one (zukou 083, 159 plies:
// 1.3 million nodes on one thread, 8 to 16 million on six), while elsewhere they decide in a
// fraction of one thread's time (zukou 021, 17 plies: 1.7 s on eight, 8.4 s on one). Taking
// turns costs at most a few times the better of the two; what each turn learnt stays in the
// table.
int SearchWithoutCap(Solve& v, bool attackerToMove, int bound, uint64_t step,
                     MateSearchRoot* root) {
    if (v.solver->helpers == nullptr || bound < SMALLEST_SHARED_BOUND)
        return Search(v, attackerToMove, bound, root);
    for (uint64_t cap = step;; cap *= 2) {
        for (int turn = 0; turn < 2; ++turn) {
            v.oneThread = turn == 0;
            const int r = Search(v, attackerToMove, bound, root, cap);
            v.oneThread = false;
            // Undecided for another reason than the cap: another turn would learn no more.
            if (r != 0 || root->stop != MateStop::kNodes || OutOfLimits(v)) return r;
        }
    }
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
                                      : SearchWithoutCap(v, false, left - 1, LINE_STEP_NODES,
                                                       &root) == TSUMI;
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
                    const int r = SearchWithoutCap(v, true, left - 3, LINE_STEP_NODES, &root);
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

void KnowLength(Solve& v, MateBounds* b, int plies) {
    b->plies = plies;
    MateSearchKnownLength(*v.solver->search, plies);
}

// A short mate known: up from one ply, while each step comes cheap. Every bound that holds no
// mate is one the proof of the length needs, tight bounds keep the search out of long lines,
// and the first bound that holds a mate gives the shortest.
void AscendFromOnePly(Solve& v, uint64_t step, MateBounds* b) {
    for (; b->floor < b->plies; b->floor += 2) {
        MateSearchRoot tight;
        const int r = Search(v, true, b->floor, &tight, step);
        if (r == FUTSUMI) continue;
        if (r == TSUMI) {
            KnowLength(v, b, tight.length);
            b->exact = true;
        } else {
            b->stalled = true;
        }
        break;
    }
    if (b->floor >= b->plies) b->exact = true;
}

// Down from the proof: a shorter mate, until none is left within two plies less, while each
// step comes cheap, and above a bound that ran out already.
void DescendFromTheProof(Solve& v, uint64_t step, MateBounds* b) {
    while (!b->exact) {
        const int bound = b->plies - 2;
        if (bound < b->floor) {
            b->exact = true;
            return;
        }
        if (b->stalled && bound == b->floor) return;
        MateSearchRoot shorter;
        const int r = Search(v, true, bound, &shorter, step);
        if (r == TSUMI && shorter.length <= bound) {
            KnowLength(v, b, shorter.length);
        } else {
            b->exact = r == FUTSUMI;
            b->stalled = r == 0;
            return;
        }
    }
}

// Where a step ran out: up from the floor, without a step (see ClimbFromFloor): the first
// bound that holds a mate gives the shortest, and none below the mate known proves it. The
// wider steps of the way up: on the 170 classics proven shortest both ways, 0.95 of the nodes
// (zukou 083, which climbs through 130 bounds: 6.8 million nodes rather than 10.7).
void AscendWithoutStep(Solve& v, uint64_t step, MateBounds* b) {
    ClimbFromFloor(
        b, ASCENT_STRIDE_PLIES,
        [&](int bound, int* length) {
            MateSearchRoot tight;
            const int r = SearchWithoutCap(v, true, bound, step, &tight);
            *length = tight.length;
            return r;
        },
        [&](int plies) { MateSearchKnownLength(*v.solver->search, plies); },
        [&] { return OutOfLimits(v); });
}

// After the first proof: the shortest mate within the limits, and its line in out->line when
// proven, else the line of the shortest found if it is shorter than the first proof's.
void FindShortest(Solve& v, const MateSearchRoot& first, MateOutcome* out) {
    const uint64_t step = std::max<uint64_t>(4 * out->firstProofNodes, STEP_NODES_AT_LEAST);
    // The proof's own bound on the mate, not the line's length: the line follows one defender
    // reply of several with equal stored bounds, and may end sooner.
    MateBounds b{1, first.length, false, false};
    if (b.plies <= ASCENT_FIRST_PLIES) AscendFromOnePly(v, step, &b);
    DescendFromTheProof(v, step, &b);
    AscendWithoutStep(v, step, &b);
    if (b.exact && ShortestLine(v, b.plies, v.line)) {
        memcpy(out->line, v.line, sizeof(Te) * b.plies);
        out->length = b.plies;
        out->provenShortest = true;
    } else if (b.plies < out->length) {
        const int length = ProofLine(v, v.line);
        if (length > 0 && length < out->length) {
            memcpy(out->line, v.line, sizeof(Te) * length);
            out->length = length;
        }
    }
}

}  // namespace

bool MateSolverResize(MateSolver& solver, size_t mebibytes) {
    MateSolverRelease(solver);
    if (mebibytes < 1) mebibytes = 1;
    const long long available = MemAvailableBytes();
    if (available > 0 && mebibytes > size_t(available >> 20)) return false;
    solver.search = NewMateSearch();
    if (solver.search == nullptr || !solver.table.Allocate(mebibytes)) {
        MateSolverRelease(solver);
        return false;
    }
    return true;
}

MateSolver::~MateSolver() { MateSolverRelease(*this); }

void MateSolverRelease(MateSolver& solver) {
    MateSolverSetThreads(solver, 1);
    solver.table.Release();
    DeleteMateSearch(solver.search);
    solver.search = nullptr;
}

bool MateSolverSetThreads(MateSolver& solver, int threads) {
    StopMateThreads(solver.helpers);
    solver.helpers = nullptr;
    solver.table.Share(1);
    if (threads <= 1) return true;
    if (!MateSolverReady(solver) || threads > MATE_THREADS_MAX) return false;
    solver.helpers = StartMateThreads(threads - 1);
    if (solver.helpers == nullptr || !solver.table.Share(threads)) {
        StopMateThreads(solver.helpers);
        solver.helpers = nullptr;
        solver.table.Share(1);
        return false;
    }
    return true;
}

int MateSolverThreads(const MateSolver& solver) {
    return 1 + MateHelperCount(solver.helpers);
}

void MateSolverNewSolve(MateSolver& solver) {
    if (!MateSolverReady(solver)) return;
    solver.table.NewSolve();
    MateSearchNewSolve(*solver.search);
    MateThreadsNewSolve(solver.helpers);
    MateSearchKnownLength(*solver.search, 0);
}

int MateWithin(MateSolver& solver, Board& board, int attacker, bool attackerToMove, int bound,
               const MateLimits& limits, int* length) {
    *length = 0;
    if (!MateSolverReady(solver)) return 0;
    Solve v{&solver, &board, attacker, attacker ^ GOTE, &limits, nullptr, nullptr, MilliClock(),
            0,       0,      0,        nullptr,         {}};
    MateSearchRoot root;
    const int result = Search(v, attackerToMove, bound, &root);
    if (result == TSUMI) *length = root.length;
    return result;
}

bool MateLineOfLength(MateSolver& solver, Board& board, int attacker, int plies,
                      const MateLimits& limits, Te* line) {
    if (!MateSolverReady(solver) || plies < 1 || plies > MATE_LINE_MAX) return false;
    Solve v{&solver, &board, attacker, attacker ^ GOTE, &limits, nullptr, nullptr, MilliClock(),
            0,       0,      0,        nullptr,         {}};
    return ShortestLine(v, plies, line);
}

int MateTableLine(MateSolver& solver, Board& board, int attacker, const MateLimits& limits,
                  Te* line) {
    if (!MateSolverReady(solver)) return 0;
    Solve v{&solver, &board, attacker, attacker ^ GOTE, &limits, nullptr, nullptr, MilliClock(),
            0,       0,      0,        nullptr,         {}};
    return ProofLine(v, line);
}

int SolveMate(MateSolver& solver, Board& board, int side, const MateLimits& limits,
              MateProgressFn progress, void* context, MateOutcome* out) {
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
    if (!MateSolverReady(solver)) return 0;
    MateSolverNewSolve(solver);
    static_assert(sizeof(Solve) < 16384, "the solve's state fits the stack");
    Solve v{&solver, &board, side, side ^ GOTE, &limits, progress, context,
            start,   0,      0,    0,           out,     {}};

    // Step 1. The first proof, and its line, read while there is time: what is answered if the
    // search for a shorter mate runs out of it.
    MateSearchRoot first;
    out->result = Search(v, true, MATE_UNBOUNDED, &first);
    out->nodes = out->firstProofNodes = v.nodes;
    out->firstProofMs = MilliClock() - start;
    out->stop = first.stop;
    if (out->result == TSUMI) {
        out->length = ProofLine(v, out->line);
        if (out->length == 0) {
            out->line[0] = first.best;
            out->length = 1;  // only the first move is proved
        }
        MateSearchKnownLength(*solver.search, first.length);
        // Step 2. The shortest mate.
        if (limits.shortest) FindShortest(v, first, out);
    }
    out->nodes = v.nodes;
    out->stuckChildren = v.stuckChildren;
    out->widenings = v.widenings;
    out->elapsedMs = MilliClock() - start;
    out->hashfullPermille = solver.table.Hashfull();
    return out->result;
}
