// The clocks kazane reads: a high-resolution counter for solving and benchmark times, and a
// millisecond clock for the solvers' time limits.
#ifndef KAZANE_BASE_CLOCK_H
#define KAZANE_BASE_CLOCK_H

#include <cstdint>

// Monotonic high-resolution counter and its ticks per second.
int64_t QueryCounter();
int64_t CounterFrequency();

// Elapsed wall time in milliseconds since the process started, from a monotonic clock.
long MilliClock();

#endif  // KAZANE_BASE_CLOCK_H
