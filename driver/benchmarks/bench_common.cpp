/*
 * Sets up the board a benchmark runs on, holds the process on one processor while the counter is
 * read, and compares two move lists. The position is loaded first, then the frame pins, and
 * Restore comes last on that same frame, since it puts back the mask Pin saved there.
 */
#include "bench_common.h"

#include <cstdio>

#include "base/output.h"
#include "base/processors.h"
#include "driver/input/problem_file.h"

bool LoadBenchPosition(const char* file, BenchPosition* position) {
    unsigned char cells[81];
    int hands[24];
    int side;
    if (!LoadProblemFile(file, cells, hands, &side)) return false;
    position->side = side == GOTE ? GOTE : SENTE;
    position->board = Board(cells, hands);
    if (!IsLegalProblem(position->board, position->side, file)) return false;
    position->work = position->board;
    return true;
}

void TimingFrame::Pin() {
    masksRead = GetAffinityMasks(&processMask, &systemMask);
    if (masksRead) {
        Print("ProcessMask=%lu, SystemMask=%lu\n", processMask, systemMask);
        SetAffinityMask(FirstProcessorMask(processMask));
    }
    frequency = CounterFrequency();
}

void TimingFrame::Restore() const {
    // When the mask could not be read, Pin changed nothing and processMask is still 0.
    if (masksRead) SetAffinityMask(processMask);
}

void PrintMoveTexts(const Te* moves, int count) {
    for (int i = 0; i < count; ++i) moves[i].Print(stdout, 0);
}

int MatchChecks(const Te* checks, int count, const Te* reference, int referenceCount,
                bool found[]) {
    bool used[MAX_MOVES] = {};
    int matched = 0;
    for (int i = 0; i < count; ++i) {
        found[i] = false;
        for (int j = 0; j < referenceCount && j < MAX_MOVES; ++j) {
            // Checks A, A against reference A, B: the first A takes entry 0, the second finds it
            // used, so 1 is returned.
            if (used[j] || !checks[i].SameMove(reference[j])) continue;
            used[j] = found[i] = true;
            ++matched;
            break;
        }
    }
    return matched;
}
