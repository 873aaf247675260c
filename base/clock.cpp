#include "clock.h"

#include <ctime>

namespace {

int64_t NowNanoseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Taken during static initialisation, before main, so MilliClock counts from the start.
const int64_t processStart = NowNanoseconds();

}  // namespace

int64_t QueryCounter() { return NowNanoseconds(); }

int64_t CounterFrequency() { return 1000000000; }

long MilliClock() { return long((NowNanoseconds() - processStart) / 1000000); }
