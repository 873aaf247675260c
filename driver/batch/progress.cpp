#include "progress.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>

#include "base/clock.h"
#include "driver/input/problem_source.h"
#include "problem/sfen.h"

namespace {

constexpr long SHOW_AFTER_MS = 3000;  // a batch shorter than this shows nothing
constexpr long REDRAW_MS = 500;
constexpr double RECENT_MS = 5000;  // the rate's memory: a moment's weight falls by e in 5 s
constexpr long SAMPLE_MS = 100;     // shorter moments are merged into the next

struct Progress {
    bool enabled;
    bool shown;
    long long total, done;
    long startMs, drawnMs;
    RecentRate rate;
} progress;

// Problems behind one name: the position lines of a ".sfen" list, else one; -1 when they cannot
// be counted without taking them from the batch. Only a regular file can be read here and again
// by the batch: a pipe, a FIFO or a terminal would be emptied by the count.
long long ProblemsOf(const char* name) {
    if (!IsSfenListName(name)) return 1;
    struct stat status;
    if (stat(name, &status) != 0 || S_ISDIR(status.st_mode)) return 1;  // reported as one
    if (!S_ISREG(status.st_mode)) return -1;
    FILE* file = fopen(name, "r");
    if (file == nullptr) return 1;
    const long long count = CountSfenPositions(file);
    fclose(file);
    return count;
}

// Adds the problems behind name to the total; false when they cannot be counted.
bool Count(const char* name) {
    const long long n = ProblemsOf(name);
    if (n < 0) return false;
    progress.total += n;
    return true;
}

void Draw(long now) {
    const double rate = PerSecond(progress.rate);
    const long long left = SecondsLeft(progress.rate, progress.total - progress.done);
    fprintf(stderr, "\r%lld/%lld problems  %.1f/s  %lld:%02lld:%02lld left\x1b[K", progress.done,
            progress.total, rate, left / 3600, left / 60 % 60, left % 60);
    fflush(stderr);
    progress.shown = true;
    progress.drawnMs = now;
}

}  // namespace

void StartProgress(int argc, char** argv, FILE* list) {
    progress = Progress();
    progress.enabled = isatty(STDERR_FILENO) && !isatty(STDOUT_FILENO);
    if (!progress.enabled) return;
    progress.startMs = MilliClock();
    StartRecentRate(&progress.rate, progress.startMs, 0);
    // Problems that cannot be counted beforehand leave the run without a progress line: the
    // count would read input the batch could not read again.
    if (list == nullptr) {
        for (int i = 0; i < argc && progress.enabled; ++i) progress.enabled = Count(argv[i]);
        return;
    }
    struct stat status;
    const off_t start = ftello(list);
    if (fstat(fileno(list), &status) != 0 || !S_ISREG(status.st_mode) || start < 0) {
        progress.enabled = false;
        return;
    }
    char name[PROBLEM_NAME_SIZE];
    while (progress.enabled && fgets(name, sizeof(name), list) != nullptr) {
        name[strcspn(name, "\r\n")] = 0;
        if (name[0] != 0 && name[0] != '#') progress.enabled = Count(name);
    }
    clearerr(list);
    if (fseeko(list, start, SEEK_SET) != 0) progress.enabled = false;
}

void ProgressStep() {
    if (!progress.enabled) return;
    ++progress.done;
    const long now = MilliClock();
    UpdateRecentRate(&progress.rate, now, progress.done);
    if (now - progress.startMs < SHOW_AFTER_MS || now - progress.drawnMs < REDRAW_MS) return;
    Draw(now);
}

void EndProgress() {
    if (progress.shown) fprintf(stderr, "\r\x1b[K");
    progress.shown = false;
}

void StartRecentRate(RecentRate* rate, long nowMs, long long done) {
    *rate = {nowMs, done, 0.0, 0.0};
}

void UpdateRecentRate(RecentRate* rate, long nowMs, long long done) {
    const long ms = nowMs - rate->lastMs;
    if (ms < SAMPLE_MS) return;
    const double recent = double(done - rate->lastDone) * 1000.0 / double(ms);
    // What is remembered fades by the moment's length; the moment weighs what faded.
    const double keep = exp(-double(ms) / RECENT_MS);
    rate->sum = rate->sum * keep + recent * (1.0 - keep);
    rate->weight = rate->weight * keep + (1.0 - keep);
    rate->lastMs = nowMs;
    rate->lastDone = done;
}

double PerSecond(const RecentRate& rate) {
    return rate.weight > 0 ? rate.sum / rate.weight : 0.0;
}

long long SecondsLeft(const RecentRate& rate, long long left) {
    const double perSecond = PerSecond(rate);
    if (perSecond <= 0 || left <= 0) return 0;
    // Up to whole seconds, past the rounding error of an exact quotient.
    return (long long)ceil(double(left) / perSecond - 1e-6);
}
