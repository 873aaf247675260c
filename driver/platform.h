// The few operating-system services kazane needs: processor affinity, a high-resolution
// counter, a millisecond clock and system error texts.
#ifndef KAZANE_DRIVER_PLATFORM_H
#define KAZANE_DRIVER_PLATFORM_H

#include <cstdint>
#include <cstdio>

// Affinity masks as bit sets of processor numbers (bit n = processor n; processors from 64 on
// are not shown). The system mask is the set of online processors.
bool GetAffinityMasks(unsigned long* processMask, unsigned long* systemMask);
bool SetAffinityMask(unsigned long mask);
// The single processor a timed run is pinned to: the lowest one the process may use, which is
// processor 0 unless a cpuset excludes it.
unsigned long FirstProcessorMask(unsigned long processMask);

// Monotonic high-resolution counter and its ticks per second.
int64_t QueryCounter();
int64_t CounterFrequency();

// Elapsed wall time in milliseconds since the process started, from a monotonic clock.
long MilliClock();

// Asks the system to back a large, randomly accessed table with large pages: far fewer page
// faults on first touch and TLB misses afterwards. Only a hint; without support nothing changes.
void AdviseHugePages(void* start, unsigned long bytes);

// The system's estimate of the bytes available for new work without swapping, or -1 when it
// cannot be read.
long long MemAvailableBytes();

// Whether the open stream is a directory (which opens for reading but yields no lines).
bool IsDirectory(FILE* stream);

// The message of a system error number.
const char* SystemErrorText(int error);

#endif  // KAZANE_DRIVER_PLATFORM_H
