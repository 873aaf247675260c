// The board core's one-time trace in the workers' console text.
#ifndef KAZANE_DRIVER_JOBS_REPEATED_TRACE_H
#define KAZANE_DRIVER_JOBS_REPEATED_TRACE_H

#include <cstdint>

// The board core prints the position of its first move generation once per process (two
// lines, knpos[1] and knpos[2]): each worker prints it once, where one process prints it once
// in all. It is kept in the first result in input order that holds it, which is where one
// process prints it (no earlier problem reached it in any worker), and cut out of the others.
// Gives the console bytes left.
// bytes holds the result's console text (outBytes) and what follows it, allBytes in all; *seen
// counts the results that held the trace so far (the one kept among them), of the given
// number of workers.
uint64_t DropRepeatedTrace(char* bytes, uint64_t outBytes, uint64_t allBytes, int* seen,
                           int workers);

#endif  // KAZANE_DRIVER_JOBS_REPEATED_TRACE_H
