// What a run adds up over its problems, by one process or by its workers.
#ifndef KAZANE_DRIVER_RUN_TOTALS_H
#define KAZANE_DRIVER_RUN_TOTALS_H

// Solving times summed over a run, and the last one; and for the totals line of -q, the
// orientations solved, how they ended and their nodes.
struct RunTotals {
    double total = 0;
    double last = 0;
    long solved = 0;
    long mates = 0, noMates = 0;  // the others are undecided
    unsigned long long nodes = 0;
};

// Adds the totals of problems solved elsewhere (by a worker) to those of the run.
inline void AddTotals(RunTotals* run, const RunTotals& more) {
    run->total += more.total;
    run->last = more.last;
    run->solved += more.solved;
    run->mates += more.mates;
    run->noMates += more.noMates;
    run->nodes += more.nodes;
}

#endif  // KAZANE_DRIVER_RUN_TOTALS_H
