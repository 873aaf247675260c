// The processors kazane runs on: affinity masks for timed runs, and one processor per worker
// process behind -j.
#ifndef KAZANE_BASE_PROCESSORS_H
#define KAZANE_BASE_PROCESSORS_H

// Affinity masks as bit sets of processor numbers (bit n = processor n; processors from 64 on
// are not shown). The system mask is the set of online processors.
bool GetAffinityMasks(unsigned long* processMask, unsigned long* systemMask);
bool SetAffinityMask(unsigned long mask);
// The single processor a timed run is pinned to: the lowest one the process may use, which is
// processor 0 unless a cpuset excludes it.
unsigned long FirstProcessorMask(unsigned long processMask);

// The processors the process was allowed to use when it started, before the batch run pinned
// it to the first: their count, and the number of the n-th (0-based) of them.
int StartProcessorCount();
int StartProcessor(int n);

// Restricts the calling process to the one processor cpu.
bool PinToProcessor(int cpu);
// Restricts the calling thread (and the threads it starts) to `count` of the start processors,
// from the `first`-th (0-based) on.
bool PinToStartProcessorRange(int first, int count);
// Gives the calling process back every processor it had when it started.
bool PinToStartProcessors();

#endif  // KAZANE_BASE_PROCESSORS_H
