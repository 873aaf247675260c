// The three micro-benchmarks. The routines timed live in other translation units, so the
// compiler cannot drop the repeated calls; nothing is printed or allocated inside a timed loop.
#include "benchmarks.h"

#include <cstdio>
#include <cstdlib>

#include "base/output.h"
#include "bench_common.h"
#include "eval/eval.h"

namespace {

// Check numbers of the cross-check stops of this module.
constexpr int ASSERT_SAME_COUNT = 820;
constexpr int ABORT_UNMATCHED = 841;

// With a million calls the total seconds are also the microseconds per call.
void PrintGenerationRates(const char* routine, int teNum, double seconds) {
    Print("%s:teNum=%d, %fs\n", routine, teNum, seconds);
    Print("moveGen/sec = %f\n", Ratio(GENERATION_CALLS, seconds));
    Print("moves/sec = %f\n", Ratio(double(teNum) * GENERATION_CALLS, seconds));
    Print("\nteNum=%d, %7.2lf(us/局面), %7.2lf(us/手)\n", teNum, seconds, Ratio(seconds, teNum));
}

// Stops the process when the fast and the slow check generator disagree: one of them is
// wrong, and the mate searches rely on the fast one.
void CrossCheck(const Te* checks, int teNum, const Te* reference, int teNum2) {
    if (teNum != teNum2) {
        fflush(stdout);
        fprintf(stderr, "Assert:%s:%d:[%s]\n", "main", ASSERT_SAME_COUNT, "teNum == teNum2");
        abort();
    }
    bool found[MAX_MOVES];
    if (MatchChecks(checks, teNum, reference, teNum2, found) == teNum) return;
    for (int i = 0; i < teNum; ++i)
        if (!found[i]) checks[i].Print(stdout, 0);
    fflush(stdout);
    fprintf(stderr, "Abort:%s:%d\n", "main", ABORT_UNMATCHED);
    abort();
}

}  // namespace

void MoveGenerationBenchmark(const char* file) {
    BenchPosition position;
    if (!LoadBenchPosition(file, &position)) return;
    Board& work = position.work;
    const int side = position.side;
    Te moves[MAX_MOVES], otherMoves[MAX_MOVES];

    TimingFrame frame;
    int teNum = 0;
    double seconds =
        TimeCalls(&frame, GENERATION_CALLS, &teNum, [&] { return work.GenMoves(side, moves); });
    work.PrintKanji();
    PrintGenerationRates("GenMoves", teNum, seconds);
    PrintMoveTexts(moves, teNum);
    Print("\n\n");

    int otherNum = work.GenMoves(side ^ GOTE, otherMoves);
    Print("GenMoves:teNum=%d\n", otherNum);
    PrintMoveTexts(otherMoves, otherNum);
    Print("\n");
    frame.Restore();
}

void CheckGenerationBenchmark(const char* file) {
    BenchPosition position;
    if (!LoadBenchPosition(file, &position)) return;
    Board& work = position.work;
    const int side = position.side;
    // MakeChecks needs room for its duplicates before it removes them, hence MAX_MOVES.
    Te checks[MAX_MOVES], reference[MAX_MOVES];
    uint8_t pawnDropMateSeen = 0;  // not used here

    int teNum = work.MakeChecks(side, checks, &pawnDropMateSeen);
    int teNum2 = work.MakeChecks_old2(side, reference);
    work.PrintKanji();
    Print("MakeChecks():teNum=%d\n", teNum);
    PrintMoveTexts(checks, teNum);
    Print("\n");
    Print("MakeChecks_old2():teNum2=%d\n", teNum2);
    PrintMoveTexts(reference, teNum2);
    Print("\n");
    CrossCheck(checks, teNum, reference, teNum2);

    TimingFrame frame;
    double seconds = TimeCalls(&frame, GENERATION_CALLS, &teNum,
                               [&] { return work.MakeChecks(side, checks, &pawnDropMateSeen); });
    work.PrintKanji();
    PrintGenerationRates("MakeChecks", teNum, seconds);
    PrintMoveTexts(checks, teNum);
    Print("\n");

    int copyNum = work.MakeChecks_copy(side, reference);
    Print("\nteNum=%d\n", copyNum);
    PrintMoveTexts(reference, copyNum);
    Print("\n");
    frame.Restore();
}

void EvaluationBenchmark(const char* file) {
    BenchPosition position;
    if (!LoadBenchPosition(file, &position)) return;
    const Board& work = position.work;
    const int side = position.side;

    TimingFrame frame;
    int value = 0;
    double seconds =
        TimeCalls(&frame, EVALUATION_CALLS, &value, [&] { return evalBona(work, side); });
    work.PrintKanji();
    Print("evalBona(%2d):MATERIAL=%d, EVAL=%d, %fs\n", side, work.material, value, seconds);
    Print("evaluate/sec = %f\n", Ratio(EVALUATION_CALLS, seconds));

    const int other = side ^ GOTE;
    Print("evalBona(%2d):MATERIAL=%d, EVAL=%d\n", other, work.material, evalBona(work, other));
    frame.Restore();
}
