// The helper threads of a solve on several processors. Each has a search of its own; for a
// search of the solve, every helper runs it from a copy of the root position over the solver's
// shared table, breaking ties among children its own way, beside the solving thread, until one
// of them decides the root.
#ifndef KAZANE_MATE_MATE_THREADS_H
#define KAZANE_MATE_MATE_THREADS_H

#include <atomic>
#include <cstdint>

#include "board/shogi.h"
#include "mate_search.h"

// The most threads on one problem.
constexpr int MATE_THREADS_MAX = 64;

struct MateThreads;

// One search, for every helper: the position, the side attacking and to move, the bound, each
// thread's limits, and the flag on which they stop once one thread has decided the root.
struct MateTask {
    MateTable* table;
    Board board;
    int attacker;
    bool attackerToMove;
    int bound;
    MateLimits limits;
    long startClock;
    std::atomic<bool>* decided;
};

// Starts `helpers` threads, waiting for tasks. Null when the threads or their searches' memory
// cannot be had.
MateThreads* StartMateThreads(int helpers);
void StopMateThreads(MateThreads* threads);
int MateHelperCount(const MateThreads* threads);
// A new solve for the helpers' searches (see MateSearchNewSolve).
void MateThreadsNewSolve(MateThreads* threads);

// Hands the task to every helper; they start at once.
void RunOnHelpers(MateThreads* threads, const MateTask& task);
// Waits until every helper is done with the task, and gives their roots (MateHelperCount of
// them).
void WaitForHelpers(MateThreads* threads, MateSearchRoot* roots);

#endif  // KAZANE_MATE_MATE_THREADS_H
