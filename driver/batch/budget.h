// The solvers' budgets for one solve, from the seconds of -s.
#ifndef KAZANE_DRIVER_BATCH_BUDGET_H
#define KAZANE_DRIVER_BATCH_BUDGET_H

// df-pn child searches: 150,000 per second, held at the largest count the solver's int budget
// can take (reached from 14,317 seconds on) instead of wrapping to a negative or small budget.
int NodeBudget(int seconds);

// Milliseconds for the iterative-deepening search, seconds x 1000 without wrapping.
unsigned long TimeBudgetMilliseconds(int seconds);

#endif  // KAZANE_DRIVER_BATCH_BUDGET_H
