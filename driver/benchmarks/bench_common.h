// What the three benchmarks share: loading the one position, the timing frame and the check
// cross-check.
#ifndef KAZANE_DRIVER_BENCHMARKS_BENCH_COMMON_H
#define KAZANE_DRIVER_BENCHMARKS_BENCH_COMMON_H

#include <cstdint>

#include "base/clock.h"
#include "board/shogi.h"

constexpr int GENERATION_CALLS = 1000000;
constexpr int EVALUATION_CALLS = 200000;
constexpr int WARM_UP_CALLS = 5;

struct BenchPosition {
    Board board;  // as set up from the file
    Board work;   // the copy the timed calls run on
    int side;
};

// Reads and sets up the problem. False when the file cannot be opened or the side not to move
// is in check (both reported on standard error); a rejected file ends the process with status 1.
bool LoadBenchPosition(const char* file, BenchPosition* position);

// Pins the process to one processor so all counter readings come from the same one, and puts
// the previous mask back when the benchmark is done.
struct TimingFrame {
    bool masksRead = false;
    unsigned long processMask = 0;
    unsigned long systemMask = 0;
    int64_t frequency = 1;

    void Pin();
    void Restore() const;
};

// Times `calls` calls of routine after five untimed ones; *last gets the last result.
template <class Routine>
double TimeCalls(TimingFrame* frame, int calls, int* last, Routine routine) {
    frame->Pin();
    for (int i = 0; i < WARM_UP_CALLS; ++i) *last = routine();
    int64_t start = QueryCounter();
    for (int i = 0; i < calls; ++i) *last = routine();
    int64_t stop = QueryCounter();
    return double(stop - start) / double(frame->frequency);
}

// a / b, and 0 when b is 0 (no moves, or a loop too fast for the counter).
inline double Ratio(double a, double b) {
    return b != 0 ? a / b : 0;
}

void PrintMoveTexts(const Te* moves, int count);

// Marks found[i] for every checks[i] whose identity is in reference. Each reference move is
// matched once only, so a duplicate in checks standing in for a missing move is not found.
// Returns the number found.
int MatchChecks(const Te* checks, int count, const Te* reference, int referenceCount, bool found[]);

#endif  // KAZANE_DRIVER_BENCHMARKS_BENCH_COMMON_H
