// One problem of the batch: its orientations built and solved, each with its console report
// and its result-log line, and its -p record.
#include "problem_solve.h"

#include <cstdlib>
#include <cstring>

#include "base/clock.h"
#include "base/output.h"
#include "board/shogi.h"
#include "budget.h"
#include "driver/input/problem_file.h"
#include "driver/options.h"
#include "driver/solution/solution_record.h"
#include "hard_solve.h"
#include "mate/counters.h"
#include "mate/dfpn_hash.h"
#include "mate/id.h"
#include "mate/mate.h"
#include "quiet_report.h"

namespace {

constexpr int MAX_DEPTH = 768;

// The middle-game search's per-ply counters: this system has no such search, so they stay 0
// and are printed beside the mate search's as the report has always shown both.
uint32_t middlePlyNodes[TSUME_PLY_SLOTS];

}  // namespace


namespace {

// verdo reads a log line of at most 510 bytes before its line end. After the name come a tab,
// the ten-byte answer and "\t%lf\t%lu\t%lu\t%lf": at most 18, 2, 11 and 24 bytes for times
// below 10^10 s, 32-bit node counts and speeds below 10^16 knps (4.3 * 10^9 nodes in the
// counter's nanosecond).
constexpr int LOG_LINE_MAX = 510;
constexpr int LOG_NAME_MAX = LOG_LINE_MAX - (1 + 10) - 18 - 2 - 11 - 24;
static_assert(LOG_NAME_MAX == 444, "the message below names the bound");

}  // namespace

const char* ResultLogNameFault(const char* name) {
    if (strcspn(name, "\t\r\n") != strlen(name))
        return "holds a tab or a line end, which would break its result-log line";
    if (name[0] == '#') return "starts with \"#\", which would make its result-log line a comment";
    if (strlen(name) > size_t(LOG_NAME_MAX)) return "longer than 444 bytes, too long for a result-log line";
    return nullptr;
}

namespace {

void Mirror(unsigned char cells[81]) {
    for (int rank = 0; rank < 9; ++rank)
        for (int column = 0; column < 4; ++column) {
            unsigned char t = cells[rank * 9 + column];
            cells[rank * 9 + column] = cells[rank * 9 + 8 - column];
            cells[rank * 9 + 8 - column] = t;
        }
}

inline unsigned char SwapColour(unsigned char code) { return code == 0 ? 0 : code ^ GOTE_BIT; }

// Ranks r and 10 - r exchanged and every piece given to the other side, hands too.
void FlipRanksAndColours(unsigned char cells[81], int hands[24]) {
    for (int rank = 0; rank < 4; ++rank)
        for (int column = 0; column < 9; ++column) {
            unsigned char upper = cells[rank * 9 + column];
            cells[rank * 9 + column] = SwapColour(cells[(8 - rank) * 9 + column]);
            cells[(8 - rank) * 9 + column] = SwapColour(upper);
        }
    for (int column = 0; column < 9; ++column) cells[4 * 9 + column] = SwapColour(cells[4 * 9 + column]);
    for (int kind = 1; kind <= 7; ++kind) {
        int t = hands[kind];
        hands[kind] = hands[kind + 16];
        hands[kind + 16] = t;
    }
}

double Knps(unsigned long nodes, double seconds) { return seconds > 0 ? nodes / seconds * 0.001 : 0.0; }

void PrintStatistics(double seconds) {
    const unsigned long mate = tsume_nodes, middle = 0;
    Print("詰探索 %lu nodes, %f knps\n", mate, Knps(mate, seconds));
    Print("詰ハッシュ hit=%lu(%lu), 衝突=%lu, 置換=%lu, あふれ=%lu\n", (unsigned long)hashHits,
          (unsigned long)superiorHits, (unsigned long)hashCollisions,
          (unsigned long)hashReplacements, (unsigned long)hashOverflows);
    Print("探索  %lu nodes, %f knps, 多重反復深化=%lu, 延長=%lu\n", middle, Knps(middle, seconds),
          0UL, 0UL);
    Print("    MakeMoveFirst 効率%f%%(%lu / %lu)\n", 0.0, 0UL, 0UL);
    Print("ハッシュ hit=%lu, 衝突=%lu\n", 0UL, 0UL);
    Print("トータル %lu nodes, %f knps\n", mate + middle, Knps(mate + middle, seconds));
}

void PrintCounters() {
    Print("Called time.\n");
    const char* const middleGame[] = {
        "called_Shikou_NegaAlphaBeta", "called_Komagumi_EvaluateTe", "called_Komagumi_Evaluate",
        "called_Komagumi_Move",        "called_Board_Move",          "called_Board_Eval",
        "called_Board_BestEval",
    };
    for (const char* label : middleGame) Print("  %10d %s\n", 0, label);
    const struct {
        uint32_t value;
        const char* label;
    } mate[] = {
        {called_Board_MateDFPN, "called_Board_MateDFPN"},
        {called_Board_CalcMinDFPN, "called_Board_CalcMinDFPN"},
        {called_Board_SelectBestCheck, "called_Board_SelectBestCheck"},
        {called_Board_CheckMateDFPN, "called_Board_CheckMateDFPN"},
        {called_Board_CalcSumDFPN, "called_Board_CalcSumDFPN"},
        {called_Board_SelectBestAntiCheck, "called_Board_SelectBestAntiCheck"},
        {called_Board_AntiCheckMateDFPN, "called_Board_AntiCheckMateDFPN"},
    };
    for (const auto& counter : mate) Print("  %10d %s\n", int(counter.value), counter.label);
}

void PrintPlyHistogram() {
    int last = -1;
    uint32_t maxNodes = 0;
    for (int p = 0; p <= 770; ++p) {
        if (tsumePlyNodes[p] != 0 || middlePlyNodes[p] != 0) last = p;
        if (tsumePlyNodes[p] > maxNodes) maxNodes = tsumePlyNodes[p];
    }
    for (int p = 0; p <= last; ++p) {
        Print("%2d:[%9lu/%9lu]", p, (unsigned long)middlePlyNodes[p], (unsigned long)tsumePlyNodes[p]);
        int bar = maxNodes == 0 ? 0 : int(uint64_t(tsumePlyNodes[p]) * 54 / maxNodes);
        for (int i = 0; i < bar; ++i) Print("*");
        Print("\n");
    }
}

// The -D6 record of a problem: one per problem, written once its orientations are solved,
// holding the shortest mate of them (the earliest of equal ones), in the file's orientation,
// with -Y the other mates of that orientation's line as variations.
struct ProblemRecord {
    int length;  // plies of line, 0 while no mate is known
    int orientation;
    Te line[MATE_LINE_MAX];
    int variationCount;
    KifVariation variations[OTHER_MATES_MAX];
    Te variationMoves[OTHER_MATES_MOVES];
};

// The other mates whose lines passed the replay, as the record's variations.
void KeepVariations(const OtherMatesReport* others, ProblemRecord* record) {
    record->variationCount = 0;
    if (others == nullptr) return;
    memcpy(record->variationMoves, others->moves, sizeof(Te) * size_t(others->movesUsed));
    const int shown = others->count < OTHER_MATES_MAX ? others->count : OTHER_MATES_MAX;
    for (int i = 0; i < shown; ++i) {
        const OtherMate& m = others->mates[i];
        if (m.lineLength == 0) continue;
        record->variations[record->variationCount++] = {
            m.ply, record->variationMoves + m.lineStart, m.lineLength};
    }
}

void SolveOrientation(Board& board, int side, int orientation, const char* name, bool fromList,
                      RunTotals* totals, ProblemRecord* record) {
    if (solverSelector == 0 || solverSelector == 4) ClearHashDFPN();
    if (solverSelector == 1 || solverSelector == 2) ClearHashID();
    int64_t start = QueryCounter();
    ZeroCounters();
    memset(middlePlyNodes, 0, sizeof(middlePlyNodes));
    Te answer(0);
    int result;
    uint64_t hardNodes = 0;
    HardReport hardReport = {0, nullptr, 0.0, 0, nullptr, nullptr, 0, nullptr};
    if (solverSelector == HARD_SOLVER_SELECTOR) {
        result = SolveHard(board, side, &answer, &hardNodes, &hardReport);
    } else if (solverSelector == 0 || solverSelector == 4) {
        int restNodes = NodeBudget(timeBudgetSeconds);
        result = board.MateDFPN(side, MAX_DEPTH, &answer, &restNodes);
    } else if (solverSelector == 2) {
        result =
            board.MateID(side, MAX_DEPTH, &answer, TimeBudgetMilliseconds(timeBudgetSeconds));
    } else {
        PrintUsage();
        exit(1);
    }
    if (result == TSUMI)
        answer.Print(stdout, orientation);
    else if (result == 0 && solverSelector == HARD_SOLVER_SELECTOR)
        PrintHardUndecided(hardReport);
    else if (result == 0)
        Print("%d手以内に詰みがあるか不明\n", MAX_DEPTH);
    else
        Print("不詰み\n");
    int64_t end = QueryCounter();
    if (solverSelector == HARD_SOLVER_SELECTOR) TidyHardSolver();
    // The -V walk is a check of the solve, not part of it.
    double seconds = double(end - start - hardReport.uncountedTicks) / double(CounterFrequency());
    Print("思考時間：%.4lfs\n", seconds);
    totals->total += seconds;
    totals->last = seconds;
    const bool hard = solverSelector == HARD_SOLVER_SELECTOR;
    if (quietConsole)
        PrintQuietLine(name, result, answer, orientation, seconds,
                       hard ? hardReport.outcome->nodes : tsume_nodes, totals);
    if (hard) {
        PrintHardLine(hardReport, orientation);
        const int length = result == TSUMI ? hardReport.length : 0;
        if (recordDirectory != nullptr && length > 0 &&
            (record->length == 0 || length < record->length)) {
            record->length = length;
            record->orientation = orientation;
            memcpy(record->line, hardReport.line, size_t(length) * sizeof(Te));
            KeepVariations(hardReport.others, record);
        }
    }
    if (seconds > 0 && !hard) {
        if (!fromList) HashStatsDFPN();
        PrintStatistics(seconds);
    }
    if (resultLog != nullptr) {
        FPrint(resultLog, "%s\t", name);
        if (result == TSUMI)
            answer.Print(resultLog, orientation);
        else
            FPrint(resultLog, "%s", result == 0 ? "不明　　　" : "不詰み　　");
        const unsigned long mate = hard ? (unsigned long)hardNodes : tsume_nodes;
        // -D6 logs its first proof alone, as the other solvers stop there.
        double logSeconds = seconds - hardReport.secondsAfterProof;
        if (logSeconds < 0) logSeconds = 0;
        FPrint(resultLog, "\t%lf\t%lu\t%lu\t%lf", logSeconds, 0UL, mate, Knps(mate, logSeconds));
        FPrint(resultLog, "\n");
        FlushOutput(resultLog);
    }
    if (!fromList && !hard) {
        PrintCounters();
        PrintPlyHistogram();
    }
}

}  // namespace

bool SolveProblem(const Problem& problem, bool fromList, RunTotals* totals) {
    unsigned char cells[81];
    int hands[24];
    memcpy(cells, problem.cells, sizeof(cells));
    memcpy(hands, problem.hands, sizeof(hands));
    static const int sideMask[4] = {0, 0, GOTE, GOTE};
    Board boards[4];
    boards[0] = Board(cells, hands);
    Mirror(cells);
    boards[1] = Board(cells, hands);
    FlipRanksAndColours(cells, hands);
    boards[2] = Board(cells, hands);
    Mirror(cells);
    boards[3] = Board(cells, hands);
    if (!IsLegalProblem(boards[0], problem.side, problem.name)) return true;
    static ProblemRecord record;
    record.length = 0;
    for (int k = 0; k < orientationCount; ++k)
        SolveOrientation(boards[k], problem.side ^ sideMask[k], k, problem.name, fromList, totals,
                         &record);
    if (record.length == 0) return true;
    return WriteSolutionRecordWithVariations(recordDirectory, overwriteRecords, problem.name,
                                             boards[0], problem.side, record.line, record.length,
                                             record.orientation, conventionMode,
                                             record.variations, record.variationCount);
}
