// The two output channels of kazane: the console, and a given stream (console or result log).
#ifndef KAZANE_DRIVER_OUTPUT_H
#define KAZANE_DRIVER_OUTPUT_H

#include <cstdio>

// All console text goes through Print, so it has one place to be redirected or buffered.
void Print(const char* format, ...) __attribute__((format(printf, 1, 2)));
void FPrint(FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));

#endif  // KAZANE_DRIVER_OUTPUT_H
