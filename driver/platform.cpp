/*
 * Wraps Linux system calls behind plain types, so that callers deal in unsigned long masks, 64-bit
 * nanosecond counts and byte totals. The affinity functions convert between cpu_set_t and a mask
 * with one bit per processor. The counter and the millisecond clock both derive from the same
 * monotonic reading, and nothing here prints.
 */
#include "platform.h"

#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

namespace {

constexpr int MASK_BITS = 8 * sizeof(unsigned long);

unsigned long MaskOfSet(const cpu_set_t& set) {
    unsigned long mask = 0;
    // Both bounds are needed: a shift by MASK_BITS or more is undefined, and a cpu_set_t has no
    // entry from CPU_SETSIZE on.
    for (int cpu = 0; cpu < MASK_BITS && cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set)) mask |= 1UL << cpu;
    return mask;
}

int64_t NowNanoseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Taken during static initialisation, before main, so MilliClock counts from the start.
const int64_t processStart = NowNanoseconds();

}  // namespace

bool GetAffinityMasks(unsigned long* processMask, unsigned long* systemMask) {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0) return false;
    *processMask = MaskOfSet(set);
    // Processors are taken to be numbered from 0 without gaps: 4 online give (1 << 4) - 1 = 15.
    // From MASK_BITS on, ~0UL is used instead, because shifting by the full width is undefined.
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    if (online < 1) return false;
    *systemMask = online >= MASK_BITS ? ~0UL : (1UL << online) - 1;
    return true;
}

bool SetAffinityMask(unsigned long mask) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu = 0; cpu < MASK_BITS; ++cpu)
        if (mask & (1UL << cpu)) CPU_SET(cpu, &set);
    return sched_setaffinity(0, sizeof(set), &set) == 0;
}

unsigned long FirstProcessorMask(unsigned long processMask) {
    // ~x + 1 is the negation of x, so the AND keeps the lowest set bit: 12 (1100) gives 4 (0100).
    // An empty mask falls back to processor 0.
    return processMask == 0 ? 1UL : processMask & (~processMask + 1);
}

int64_t QueryCounter() { return NowNanoseconds(); }

int64_t CounterFrequency() { return 1000000000; }

long MilliClock() { return long((NowNanoseconds() - processStart) / 1000000); }

void AdviseHugePages(void* start, unsigned long bytes) {
#ifdef MADV_HUGEPAGE
    madvise(start, bytes, MADV_HUGEPAGE);
#else
    (void)start;
    (void)bytes;
#endif
}

bool IsDirectory(FILE* stream) {
    struct stat status;
    return fstat(fileno(stream), &status) == 0 && S_ISDIR(status.st_mode);
}

const char* SystemErrorText(int error) { return strerror(error); }

long long MemAvailableBytes() {
    FILE* file = fopen("/proc/meminfo", "r");
    if (file == nullptr) return -1;
    char line[256];
    long long kib = -1;
    while (fgets(line, sizeof(line), file) != nullptr)
        if (sscanf(line, "MemAvailable: %lld kB", &kib) == 1) break;
    fclose(file);
    return kib < 0 ? -1 : kib * 1024;
}
