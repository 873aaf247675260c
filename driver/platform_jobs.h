// Operating-system services of the worker processes behind -j: the processors the process
// may use, pinning one worker to one of them, and the memory the machine has to spare.
#ifndef KAZANE_DRIVER_PLATFORM_JOBS_H
#define KAZANE_DRIVER_PLATFORM_JOBS_H

// The processors the process was allowed to use when it started, before the batch run pinned
// it to the first: their count, and the number of the n-th (0-based) of them.
int StartProcessorCount();
int StartProcessor(int n);

// Has the calling process (a worker just forked from parent) killed when its parent ends, so
// that no worker outlives a parent killed outright. False when the parent has ended already,
// before the request could take effect.
bool EndWithParent(int parent);

// Restricts the calling process to the one processor cpu.
bool PinToProcessor(int cpu);
// Gives the calling process back every processor it had when it started.
bool PinToStartProcessors();

// Asks the system to back [start, start + bytes) with writable memory now, in one call,
// rather than one page fault at a time later. Only a hint; without support nothing happens.
void PopulatePages(void* start, unsigned long bytes);

// Bytes of memory available for new work without swapping: the system's estimate, or what the
// process's control group still allows when that is less. -1 when neither can be read.
long long AvailableMemoryBytes();

#endif  // KAZANE_DRIVER_PLATFORM_JOBS_H
