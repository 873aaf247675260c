// A progress line on standard error for long batches: problems done and in all, the rate and
// the time left. Shown only when standard error is a terminal and standard output is not (the
// console report would run through it), and only once the batch has run a few seconds.
#ifndef KAZANE_DRIVER_BATCH_PROGRESS_H
#define KAZANE_DRIVER_BATCH_PROGRESS_H

#include <cstdio>

// Counts the problems of the run (the list file is read through and set back where it was) when
// the line can be shown at all. A list or a ".sfen" list that is no regular file (a pipe, a
// FIFO) is not read ahead: the run then shows no progress line.
void StartProgress(int argc, char** argv, FILE* list);
// One problem written.
void ProgressStep();
// Clears the line; the next step draws it again.
void EndProgress();

// The rate the time left is reckoned from: problems per second in the recent past, each moment
// weighing less the longer ago it was (half as much after about 3.5 s), so that the estimate
// follows a batch whose problems grow harder or easier instead of its average so far. Until
// the batch has run that long it is much the average since the start.
struct RecentRate {
    long lastMs;         // the clock when last updated
    long long lastDone;  // problems done then
    double sum, weight;  // the weighted rates of the moments so far, and their weights
};
// Begins at nowMs with done problems written.
void StartRecentRate(RecentRate* rate, long nowMs, long long done);
// Takes in the problems done by nowMs; a moment too short to tell is merged into the next.
void UpdateRecentRate(RecentRate* rate, long nowMs, long long done);
// Problems per second; 0 before the first update.
double PerSecond(const RecentRate& rate);
// Whole seconds the left problems take at that rate, rounded up; 0 while it is unknown.
long long SecondsLeft(const RecentRate& rate, long long left);

#endif  // KAZANE_DRIVER_BATCH_PROGRESS_H
