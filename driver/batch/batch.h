// Solving the problem arguments (file names, or one list file written "@name").
#ifndef KAZANE_DRIVER_BATCH_BATCH_H
#define KAZANE_DRIVER_BATCH_BATCH_H

#include <cstdio>

// Whether the -D selector names a solver (0 or 4 df-pn, 2 iterative deepening, 6 -D6); with any
// other the first problem read ends the run with the usage text.
bool SolverSelectorSolves(int selector);

// The list file of a run whose first problem argument is "@name", opened before the run so that
// a list that cannot be opened leaves no result log behind.
struct BatchList {
    FILE* stream;  // null without a list, or when it could not be opened
    int error;     // errno of the failed open, 0 when none
};
// Opens the list if there is one; false when it cannot be opened.
bool OpenBatchList(int argc, char** argv, BatchList* list);

// Solves every problem named; false when a named input could not be read or a name not taken
// (each reported on standard error, the run going on with the rest). A list that could not be
// opened is reported after the lines that name it, and ends the run.
bool SolveBatch(int argc, char** argv, const BatchList& list);

#endif  // KAZANE_DRIVER_BATCH_BATCH_H
