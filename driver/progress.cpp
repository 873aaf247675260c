#include "progress.h"

#include <unistd.h>

#include <cmath>
#include <cstring>

#include "platform.h"
#include "problem/sfen.h"
#include "problem_source.h"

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

// Problems behind one name: the position lines of a ".sfen" list, else one.
long long ProblemsOf(const char* name) {
    if (!IsSfenListName(name)) return 1;
    FILE* file = fopen(name, "r");
    if (file == nullptr) return 1;
    long long count = 0;
    char line[512];
    bool lineStart = true;  // a longer line comes in pieces; only its first one counts
    while (fgets(line, sizeof(line), file) != nullptr) {
        const bool whole = strchr(line, '\n') != nullptr;
        if (lineStart) {
            line[strcspn(line, "\r\n")] = 0;
            if (!IsSfenBlankLine(line)) ++count;
        }
        lineStart = whole;
    }
    fclose(file);
    return count;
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
    if (list == nullptr) {
        for (int i = 0; i < argc; ++i) progress.total += ProblemsOf(argv[i]);
        return;
    }
    char name[PROBLEM_NAME_SIZE];
    while (fgets(name, sizeof(name), list) != nullptr) {
        name[strcspn(name, "\r\n")] = 0;
        if (name[0] != 0 && name[0] != '#') progress.total += ProblemsOf(name);
    }
    rewind(list);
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
