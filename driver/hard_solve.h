// The -D6 solver in the batch driver: its table, its solve and its console lines.
#ifndef KAZANE_DRIVER_HARD_SOLVE_H
#define KAZANE_DRIVER_HARD_SOLVE_H

#include <cstdint>

#include "board/shogi.h"

constexpr int HARD_SOLVER_SELECTOR = 6;

// Allocates the table of -H MiB before any solving; reports on standard error and gives false
// when the machine cannot give it.
bool PrepareHardSolver();

// Solves one orientation within the -s limit on the wall clock. Prints the solver's own lines
// (result, length, nodes, speed, table use) and gives TSUMI, FUTSUMI or 0 with *answer and the
// node count.
int SolveHard(Board& board, int side, Te* answer, uint64_t* nodes);

#endif  // KAZANE_DRIVER_HARD_SOLVE_H
