// The worker processes behind -j N: N workers solve problems side by side, and their console
// text and result-log lines are written in input order.
//
// Each worker is a fork of kazane after start-up, so it has its own solver tables (and shares
// the read-only evaluation weights with the others). It is pinned to its own processor: the
// n-th of those the process was allowed when it started. The parent only hands out problems
// and writes results; it stays on the first processor, beside worker 0. What a worker prints
// for one problem (console, standard error, log lines) is captured whole and sent to the
// parent, which writes it when every earlier problem has been written, so the output is the
// same as that of one process except for the times and the rates derived from them.
//
// The pool knows nothing of how a problem is solved or counted: the batch hands it plain
// functions for that (PoolCalls).
#ifndef KAZANE_DRIVER_JOBS_WORKER_POOL_H
#define KAZANE_DRIVER_JOBS_WORKER_POOL_H

#include <cstdint>

#include "driver/input/problem_source.h"
#include "driver/run_totals.h"

// What solving one problem gave, sent back by its worker with the problem's text.
struct ProblemResult {
    int32_t stop;    // the problem ends the batch (a mal file the reader refused)
    int32_t solved;  // orientations were solved: the totals count
    int32_t failed;  // its -p record was due and could not be written: the run ends failing
    RunTotals totals;
};

// What the batch gives the pool, called with context.
struct PoolCalls {
    // In a worker, once it has started: what a solver needs in each process (threads do not
    // cross a fork). False ends the worker with status 1, after its own message.
    bool (*startWorker)(void* context);
    // In a worker: reports what reading gave and solves the problem. What it prints on the
    // console, on standard error and in the result log is captured for the parent.
    ProblemResult (*solve)(const Problem& problem, void* context);
    // In the parent, once a problem's text is written (in input order) and unless it ends
    // the batch.
    void (*written)(const ProblemResult& result, void* context);
    // In the parent, before it writes to standard error (a worker's text or its own report)
    // or ends the run: the progress line must make way.
    void (*clearLine)(void* context);
    void* context;
};

// With jobCount above 1, whether the process may use that many processors and the machine can
// hold that many copies of the chosen solver's tables (for -D6, once its table is made); a
// message on standard error and false when not. Called before the run, which it may refuse.
bool CheckJobCount();

// Whether the run is solved by workers: jobCount above 1, and a solver that solves (a selector
// that solves nothing stops at its first problem, as it does in one process).
bool WorkersWanted();

// Starts jobCount workers, which CheckJobCount has accepted.
void StartWorkers(const PoolCalls& calls);

// Hands the problem to the worker with the fewest in hand, writing the results that are due
// meanwhile. An interrupt (SIGINT, SIGTERM) received by now ends the run with status 130.
void SubmitProblem(const Problem& problem);

// Writes the results still due and ends the workers.
void FinishWorkers();

#endif  // KAZANE_DRIVER_JOBS_WORKER_POOL_H
