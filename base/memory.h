// Memory for the solvers' large tables: how much the machine can spare, and hints that back a
// table with large pages and with pages at once.
#ifndef KAZANE_BASE_MEMORY_H
#define KAZANE_BASE_MEMORY_H

// Asks the system to back a large, randomly accessed table with large pages: far fewer page
// faults on first touch and TLB misses afterwards. Only a hint; without support nothing changes.
void AdviseHugePages(void* start, unsigned long bytes);

// Asks the system to back [start, start + bytes) with writable memory now, in one call,
// rather than one page fault at a time later. Only a hint; without support nothing happens.
void PopulatePages(void* start, unsigned long bytes);

// The system's estimate of the bytes available for new work without swapping, or -1 when it
// cannot be read.
long long MemAvailableBytes();

// Bytes of memory available for new work without swapping: the system's estimate, or what the
// process's control group still allows when that is less. -1 when neither can be read.
long long AvailableMemoryBytes();

#endif  // KAZANE_BASE_MEMORY_H
