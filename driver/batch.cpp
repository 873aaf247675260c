// The batch driver: every problem of the command line or a list file, in up to four
// orientations, with the console report and the result log.
#include "batch.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "board/shogi.h"
#include "mate/counters.h"
#include "mate/dfpn_hash.h"
#include "mate/id.h"
#include "mate/mate.h"
#include "options.h"
#include "output.h"
#include "jobs.h"
#include "platform.h"

namespace {

constexpr int NAME_SIZE = 512;  // a problem name is at most 511 bytes
constexpr int MAX_DEPTH = 768;
constexpr int NODES_PER_MILLISECOND = 150;

// The middle-game search's per-ply counters: this system has no such search, so they stay 0
// and are printed beside the mate search's as the report has always shown both.
uint32_t middlePlyNodes[TSUME_PLY_SLOTS];

void PrintSystemError(const char* name) { fprintf(stderr, "%s: %s\n", name, SystemErrorText(errno)); }

// The next name of the list file, cut at its line end; empty and "#" lines are skipped.
// A line too long for the name buffer is reported and skipped whole rather than cut into
// pieces that would each be taken for a problem name.
bool NextListName(FILE* list, char name[NAME_SIZE]) {
    for (;;) {
        if (fgets(name, NAME_SIZE, list) == nullptr) return false;
        const size_t read = strlen(name);
        const size_t length = strcspn(name, "\r\n");
        bool tooLong = false;
        if (strchr(name, '\n') == nullptr && !feof(list)) {
            // The physical line goes on past the buffer: drop the rest of it.
            int c = fgetc(list);
            tooLong = length == read && c != '\r' && c != '\n' && c != EOF;
            while (c != EOF && c != '\n') c = fgetc(list);
        }
        name[length] = 0;
        if (tooLong) {
            fprintf(stderr, "%.40s...: problem name longer than %d bytes, skipped\n", name,
                    NAME_SIZE - 1);
            continue;
        }
        if (name[0] == 0 || name[0] == '#') continue;
        return true;
    }
}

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

void SolveOrientation(Board& board, int side, int orientation, const char* name, bool fromList,
                      RunTotals* totals) {
    if (solverSelector == 0 || solverSelector == 4) ClearHashDFPN();
    if (solverSelector == 1 || solverSelector == 2) ClearHashID();
    int64_t start = QueryCounter();
    ZeroCounters();
    memset(middlePlyNodes, 0, sizeof(middlePlyNodes));
    const int budget = timeBudgetSeconds * 1000;
    Te answer(0);
    int result;
    if (solverSelector == 0 || solverSelector == 4) {
        int restNodes = budget * NODES_PER_MILLISECOND;
        result = board.MateDFPN(side, MAX_DEPTH, &answer, &restNodes);
    } else if (solverSelector == 2) {
        result = board.MateID(side, MAX_DEPTH, &answer, (unsigned long)budget);
    } else {
        PrintUsage();
        exit(1);
    }
    if (result == TSUMI)
        answer.Print(stdout, orientation);
    else if (result == 0)
        Print("%d手以内に詰みがあるか不明\n", MAX_DEPTH);
    else
        Print("不詰み\n");
    int64_t end = QueryCounter();
    double seconds = double(end - start) / double(CounterFrequency());
    Print("思考時間：%.4lfs\n", seconds);
    totals->total += seconds;
    totals->last = seconds;
    if (seconds > 0) {
        if (!fromList) HashStatsDFPN();
        PrintStatistics(seconds);
    }
    if (resultLog != nullptr) {
        FPrint(resultLog, "%s\t", name);
        if (result == TSUMI)
            answer.Print(resultLog, orientation);
        else
            FPrint(resultLog, "%s", result == 0 ? "不明　　　" : "不詰み　　");
        const unsigned long mate = tsume_nodes;
        FPrint(resultLog, "\t%lf\t%lu\t%lu\t%lf", seconds, 0UL, mate, Knps(mate, seconds));
        FPrint(resultLog, "\n");
        fflush(resultLog);
    }
    if (!fromList) {
        PrintCounters();
        PrintPlyHistogram();
    }
}

}  // namespace

void SolveProblem(const Problem& problem, bool fromList, RunTotals* totals) {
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
    for (int k = 0; k < orientationCount; ++k)
        SolveOrientation(boards[k], problem.side ^ sideMask[k], k, problem.name, fromList, totals);
}

void SolveBatch(int argc, char** argv) {
    Print("argc=%d\n", argc);
    Print("argv=[%s]\n", argc > 0 ? argv[0] : "");
    FILE* list = nullptr;
    if (argc > 0 && argv[0][0] == '@') {
        Print("cfg=[%s]\n", argv[0] + 1);
        list = fopen(argv[0] + 1, "r");
        if (list == nullptr) {
            PrintSystemError(argv[0]);
            return;
        }
    }
    ProblemRun run;
    StartProblemRun(&run, argc, argv, list);
    char name[NAME_SIZE];
    for (int next = 0;;) {
        if (list != nullptr) {
            if (!NextListName(list, name)) break;
        } else {
            if (next >= argc) break;
            const char* arg = argv[next++];
            if (strlen(arg) >= size_t(NAME_SIZE)) {
                fprintf(stderr, "%.40s...: problem name longer than %d bytes, skipped\n", arg,
                        NAME_SIZE - 1);
                continue;
            }
            strcpy(name, arg);
        }
        RunProblemsOf(name, &run);
    }
    if (list != nullptr) fclose(list);
    FinishProblemRun(&run);
    const RunTotals& totals = run.totals;
    if (totals.total > totals.last) Print("\n総思考時間：%.4lfs\n", totals.total);
    Print("\n");
    Print("sizeof(TsumeVal)    =%d, sizeof(HashTbl)=%d\n", int(sizeof(TsumeVal)),
          int(sizeof(HashTbl)));
    Print("sizeof(Te)          =%d\n", int(sizeof(Te)));
}
