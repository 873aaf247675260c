// The solver tables of a worker process: what they take, and bringing them into memory.
#ifndef KAZANE_DRIVER_JOBS_SOLVER_TABLES_H
#define KAZANE_DRIVER_JOBS_SOLVER_TABLES_H

// Bytes of solver tables one solve of selector touches.
unsigned long long SolverTableBytes(int selector);

// Brings a new worker's tables into memory in one go, on large pages where the system has
// them: eight workers taking their first page faults one page at a time, side by side, cost
// more than the short problems of a batch.
void PrepareSolverTables(int selector);

#endif  // KAZANE_DRIVER_JOBS_SOLVER_TABLES_H
