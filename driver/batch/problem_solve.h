// One problem of the batch, solved in its orientations with their console report, result-log
// lines and -p record.
#ifndef KAZANE_DRIVER_BATCH_PROBLEM_SOLVE_H
#define KAZANE_DRIVER_BATCH_PROBLEM_SOLVE_H

#include "driver/input/problem_source.h"
#include "driver/run_totals.h"

// Why a problem name cannot start a result-log line that verdo reads back as written, or null.
const char* ResultLogNameFault(const char* name);

// Builds the four orientations of a problem read and solves the first -L of them, with their
// console report and result-log lines, then writes its -p record. fromList: the problems come
// from a list file, which leaves out the table report, the counters and the histogram. False
// when the record was due and could not be written (reported on standard error).
bool SolveProblem(const Problem& problem, bool fromList, RunTotals* totals);

#endif  // KAZANE_DRIVER_BATCH_PROBLEM_SOLVE_H
