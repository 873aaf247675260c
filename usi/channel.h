// The protocol channel of kazane-usi. The board core and the solvers print their console text
// on standard output, which would break into the protocol; the engine keeps the real standard
// output for itself and sends that text to standard error.
#ifndef KAZANE_USI_CHANNEL_H
#define KAZANE_USI_CHANNEL_H

#include <cstdio>

// A stream on the process's standard output for the protocol alone; from now on the stdout of
// every other writer goes to standard error. Null when the descriptors cannot be arranged.
FILE* TakeStandardOutput();

#endif  // KAZANE_USI_CHANNEL_H
