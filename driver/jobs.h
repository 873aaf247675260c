// Running the problems of a batch: in this process, or with -j N in N worker processes whose
// console text and result-log lines are passed on in input order.
//
// Each worker is a fork of kazane after start-up, so it has its own solver tables (and shares
// the read-only evaluation weights with the others). It is pinned to its own processor: the
// n-th of those the process was allowed when it started. The parent only reads problems and
// writes results; it stays on the first processor, beside worker 0. What a worker prints for
// one problem (console, standard error, log lines) is captured whole and sent to the parent,
// which writes it when every earlier problem has been written, so the output is the same as
// that of one process except for the times and the rates derived from them.
#ifndef KAZANE_DRIVER_JOBS_H
#define KAZANE_DRIVER_JOBS_H

#include <cstdio>

#include "batch.h"

struct ProblemRun {
    bool fromList;     // the names come from a list file
    RunTotals totals;  // over the problems written so far
    bool failed;       // an input was lost (IsInputLost) or a -p record not written: the run
                       // ends with status 1
};

// With jobCount above 1, whether the process may use that many processors and the machine can
// hold that many copies of the chosen solver's tables (for -D6, once its table is made); a
// message on standard error and false when not. Called before the run, which it may refuse.
bool CheckJobCount();

// Begins a run, whose -j count CheckJobCount has accepted: starts the workers when jobCount is
// above 1. The problems come from the arguments, or from list when it is not null.
void StartProblemRun(ProblemRun* run, int argc, char** argv, FILE* list);

// Reads and solves every problem behind name (a mal file, or a ".sfen" list of positions).
void RunProblemsOf(const char* name, ProblemRun* run);

// Writes the results still due and ends the workers.
void FinishProblemRun(ProblemRun* run);

// Bytes of solver tables one solve of selector touches.
unsigned long long SolverTableBytes(int selector);

#endif  // KAZANE_DRIVER_JOBS_H
