// The solver for hard problems (-D6): df-pn over a table of fixed memory that frees its
// cheapest entries when full, followed by a search for the shortest mate. A MateSolver holds
// the table and the search's working state; its owner keeps it from solve to solve.
#ifndef KAZANE_MATE_MATE_SOLVER_H
#define KAZANE_MATE_MATE_SOLVER_H

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "board/shogi.h"
#include "mate_table.h"

// Plies of the longest mating line a solve reports (the longest known problem has 611).
constexpr int MATE_LINE_MAX = 2048;

// What ended a solve before it was decided.
enum class MateStop : uint8_t {
    kNone,       // nothing: the solve was decided
    kTime,       // the deadline
    kStopped,    // the stop flag
    kNodes,      // the node limit
    kLength,     // lines ran to MATE_LINE_MAX plies, so that no disproof could be claimed
    kWorkspace,  // the moves of the nodes on the path filled the search's fixed stack
};

struct MateLimits {
    long deadline = 0;                        // MilliClock() at which to stop; <= 0: no limit
    const std::atomic<bool>* stop = nullptr;  // set by another thread to stop at once
    bool shortest = true;                     // after the first proof, look for the shortest mate
    uint64_t maxNodes = 0;                    // for the whole solve; 0: no limit
};

// Handed to the progress callback about once a second, from the searching thread.
struct MateProgress {
    uint64_t nodes;  // SolveMate's callback: of the whole solve, so they only grow
    long elapsedMs;
    int hashfullPermille;  // table use, 0..1000
    int mateLength;        // plies of the best mate known so far, 0 while none
    // SolveMate's callback: the mating line read so far (lineLength plies, 0 while none). It
    // need not have mateLength plies: a shorter mate's line is read at the end. Valid during
    // the call only.
    const Te* line = nullptr;
    int lineLength = 0;
};
using MateProgressFn = void (*)(const MateProgress& progress, void* context);

struct MateOutcome {
    int result;           // TSUMI, FUTSUMI or 0 (undecided: limit, stop, or a line that failed)
    MateStop stop;        // when result is 0: what ended the first proof's search
    int length;           // plies of line[] when result is TSUMI
    bool provenShortest;  // no shorter mate exists (else: the shortest found within the limits)
    uint64_t nodes;       // nodes searched, first proof and shortest-mate search together
    uint64_t firstProofNodes;
    long firstProofMs;  // elapsed milliseconds at the first proof (or at the end, without one)
    long elapsedMs;
    int hashfullPermille;
    // The guard against a search that goes round without progress, over the whole solve: the
    // children that came back with the numbers they went in with (each then went in again with
    // the widest thresholds its parent had), and the times the thresholds' margin was widened
    // for a whole search because nothing moved.
    uint64_t stuckChildren;
    int widenings;
    Te line[MATE_LINE_MAX];  // the mating line from the root, attacker's move first
};

struct MateSearch;
struct MateThreads;

// One solver: a table and the search over it, and, to solve on several processors, helper
// threads with searches of their own over the same table. One solve at a time.
struct MateSolver {
    MateTable table;
    MateSearch* search = nullptr;
    MateThreads* helpers = nullptr;

    MateSolver() = default;
    ~MateSolver();
    MateSolver(const MateSolver&) = delete;
    MateSolver& operator=(const MateSolver&) = delete;
};

// Gives the solver a table of `mebibytes` MiB (at least 1) and its search's working memory.
// False, leaving it without, when the memory cannot be had (more than the machine has
// available is not asked for).
bool MateSolverResize(MateSolver& solver, size_t mebibytes);
void MateSolverRelease(MateSolver& solver);
// Solves on `threads` threads from now on (1: on the calling thread alone, the default), the
// table shared among them. False, leaving the solver on one thread, when the threads or their
// memory cannot be had.
bool MateSolverSetThreads(MateSolver& solver, int threads);
int MateSolverThreads(const MateSolver& solver);
inline bool MateSolverReady(const MateSolver& solver) {
    return solver.table.Ready() && solver.search != nullptr;
}

// Solves the position with `side` (the attacker) to move, starting a new generation of the
// table. The board is unchanged on return. Writes *out and returns out->result. progress may
// be null. Between solves that are timed, solver.table.Tidy() keeps the table's upkeep out of
// them.
int SolveMate(MateSolver& solver, Board& board, int side, const MateLimits& limits,
              MateProgressFn progress, void* context, MateOutcome* out);

// Starts a solve of a caller's own, for the questions below: a new generation of the table.
void MateSolverNewSolve(MateSolver& solver);

// The questions a caller with a plan of its own asks of the solver, within the solve it has
// started (with MateSolverNewSolve, or the SolveMate before) so that the table's findings carry
// from one question to the next. The board is unchanged on return.
//
// Whether the attacker mates within `bound` plies from the position on the board, with the
// attacker or the defender to move: TSUMI with *length the plies of a mate within it, FUTSUMI
// when there is none within it, 0 when the limits ran out first.
int MateWithin(MateSolver& solver, Board& board, int attacker, bool attackerToMove, int bound,
               const MateLimits& limits, int* length);
// The line of a mate known to take exactly `plies` from the position on the board, the
// attacker to move, into line[0 .. plies - 1]: at attacker nodes the first check in generator
// order that mates in the plies left, at defender nodes the first reply that is not mated
// sooner. False when a step could not be decided within the limits, or the length was not
// exact.
bool MateLineOfLength(MateSolver& solver, Board& board, int attacker, int plies,
                      const MateLimits& limits, Te* line);
// The line the table holds from the position on the board, the attacker to move: its stored
// mating moves, at defender nodes the reply with the longest stored proof (a mate whose length
// is not proven has no line of exactly that length to read). Returns its plies, 0 when a step
// could not be proved again within the limits.
int MateTableLine(MateSolver& solver, Board& board, int attacker, const MateLimits& limits,
                  Te* line);

#endif  // KAZANE_MATE_MATE_SOLVER_H
