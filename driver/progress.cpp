/*
 * Estimates a batch's time left from its average rate so far and redraws one terminal line in
 * place. StartProgress must run first, since it fixes the total and start time in the shared state
 * that ProgressStep then advances. EndProgress erases the line but keeps the counts, so later
 * steps can continue.
 */
#include "progress.h"

#include <unistd.h>

#include <cstring>

#include "platform.h"
#include "problem/sfen.h"
#include "problem_source.h"

namespace {

constexpr long SHOW_AFTER_MS = 3000;  // a batch shorter than this shows nothing
constexpr long REDRAW_MS = 500;

struct Progress {
    bool enabled;
    bool shown;
    long long total, done;
    long startMs, drawnMs;
} progress;

// Problems behind one name: the position lines of a ".sfen" list, else one.
long long ProblemsOf(const char* name) {
    if (!IsSfenListName(name)) return 1;
    FILE* file = fopen(name, "r");
    if (file == nullptr) return 1;
    const long long count = CountSfenPositions(file);
    fclose(file);
    return count;
}

void Draw(long now) {
    const double seconds = (now - progress.startMs) / 1000.0;
    const double rate = seconds > 0 ? progress.done / seconds : 0;
    // With 40 of 100 done in 8 s, the rate is 5/s and 12 s are left.
    long long left = rate > 0 ? (long long)((progress.total - progress.done) / rate) : 0;
    // More steps than problems counted would make this negative.
    if (left < 0) left = 0;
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
    if (list == nullptr) {
        for (int i = 0; i < argc; ++i) progress.total += ProblemsOf(argv[i]);
        return;
    }
    char name[PROBLEM_NAME_SIZE];
    while (fgets(name, sizeof(name), list) != nullptr) {
        // Cuts at CR or LF, so CRLF lists work too; a last line without either stays whole.
        name[strcspn(name, "\r\n")] = 0;
        if (name[0] != 0 && name[0] != '#') progress.total += ProblemsOf(name);
    }
    rewind(list);
}

void ProgressStep() {
    if (!progress.enabled) return;
    ++progress.done;
    const long now = MilliClock();
    // drawnMs starts at 0, so the first draw waits only for SHOW_AFTER_MS.
    if (now - progress.startMs < SHOW_AFTER_MS || now - progress.drawnMs < REDRAW_MS) return;
    Draw(now);
}

void EndProgress() {
    if (progress.shown) fprintf(stderr, "\r\x1b[K");
    progress.shown = false;
}
