// A progress line on standard error for long batches: problems done and in all, the rate and
// the time left. Shown only when standard error is a terminal and standard output is not (the
// console report would run through it), and only once the batch has run a few seconds.
#ifndef KAZANE_DRIVER_PROGRESS_H
#define KAZANE_DRIVER_PROGRESS_H

#include <cstdio>

// Counts the problems of the run (the list file is read through and set back where it was) when
// the line can be shown at all. A list or a ".sfen" list that is no regular file (a pipe, a
// FIFO) is not read ahead: the run then shows no progress line.
void StartProgress(int argc, char** argv, FILE* list);
// One problem written.
void ProgressStep();
// Clears the line; the next step draws it again.
void EndProgress();

#endif  // KAZANE_DRIVER_PROGRESS_H
