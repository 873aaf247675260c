// The batch driver: every problem of the command line or a list file, in up to four
// orientations, with the console report and the result log.
#include "batch.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/clock.h"
#include "base/output.h"
#include "base/system.h"
#include "board/shogi.h"
#include "budget.h"
#include "hard_solve.h"
#include "jobs.h"
#include "progress.h"
#include "mate/counters.h"
#include "mate/dfpn_hash.h"
#include "mate/id.h"
#include "mate/mate.h"
#include "options.h"
#include "problem_file.h"
#include "quiet_report.h"

namespace {

constexpr int NAME_SIZE = PROBLEM_NAME_SIZE;
constexpr int MAX_DEPTH = 768;

// The middle-game search's per-ply counters: this system has no such search, so they stay 0
// and are printed beside the mate search's as the report has always shown both.
uint32_t middlePlyNodes[TSUME_PLY_SLOTS];

void PrintSystemError(const char* name) { fprintf(stderr, "%s: %s\n", name, SystemErrorText(errno)); }

// Why a name is refused, for ReportSkippedName.
const char TOO_LONG[] = "longer than 511 bytes";
static_assert(NAME_SIZE == 512, "TOO_LONG names the bound");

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

// The next name of the list file, cut at its line end; empty and "#" lines are skipped,
// whatever the rest of a "#" line holds.
// A line too long for the name buffer, or holding a NUL byte (no file name can), is reported
// and skipped whole rather than cut into pieces that would each be taken for a problem name;
// *skipped is then set. The line is read byte by byte so that a NUL cannot hide where it ends.
// A read error ends the list: the part of the line before it is no name.
bool NextListName(FILE* list, char name[NAME_SIZE], bool* skipped) {
    for (int c = getc(list); c != EOF; c = getc(list)) {
        int length = 0;
        bool tooLong = false, hasNul = false, cut = false;
        for (; c != EOF && c != '\n'; c = getc(list)) {
            cut = cut || c == '\r';
            if (cut) continue;
            hasNul = hasNul || c == 0;
            if (length < NAME_SIZE - 1)
                name[length++] = char(c);
            else
                tooLong = true;
        }
        name[length] = 0;
        if (c == EOF && ferror(list)) return false;
        if (length == 0 || name[0] == '#') continue;
        if (tooLong || hasNul) {
            ReportSkippedName(name, hasNul ? "holds a NUL byte" : TOO_LONG);
            *skipped = true;
            continue;
        }
        return true;
    }
    return false;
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

// The -D6 record of a problem: one per problem, written once its orientations are solved,
// holding the shortest mate of them (the earliest of equal ones), in the file's orientation.
struct ProblemRecord {
    int length;  // plies of line, 0 while no mate is known
    int orientation;
    Te line[MATE_LINE_MAX];
};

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
    HardReport hardReport = {0, nullptr, 0.0, 0};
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
        const int length = result == TSUMI ? hardReport.outcome->length : 0;
        if (recordDirectory != nullptr && length > 0 &&
            (record->length == 0 || length < record->length)) {
            record->length = length;
            record->orientation = orientation;
            memcpy(record->line, hardReport.outcome->line, size_t(length) * sizeof(Te));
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
    return WriteHardRecord(problem.name, boards[0], problem.side, record.line, record.length,
                           record.orientation);
}

bool SolverSelectorSolves(int selector) {
    return selector == 0 || selector == 4 || selector == 2 || selector == HARD_SOLVER_SELECTOR;
}

bool OpenBatchList(int argc, char** argv, BatchList* list) {
    *list = {nullptr, 0};
    if (argc == 0 || argv[0][0] != '@') return true;
    list->stream = OpenInputFile(argv[0] + 1);
    if (list->stream == nullptr) list->error = errno;
    return list->stream != nullptr;
}

namespace {

// What the run gathers over its problems, and where they come from.
struct ProblemRun {
    bool fromList;     // the names come from a list file
    RunTotals totals;  // over the problems written so far
    bool failed;       // an input was lost (IsInputLost) or a -p record not written: the run
                       // ends with status 1
    bool workers;      // the problems are solved by the worker processes of -j
};

// The worker pool's calls, with the run as their context.
ProblemResult SolveInWorker(const Problem& problem, void* context) {
    const ProblemRun& run = *static_cast<const ProblemRun*>(context);
    const ProblemOutcome outcome = ReportProblem(problem);
    RunTotals totals;
    const bool done =
        outcome != ProblemOutcome::kSolve || SolveProblem(problem, run.fromList, &totals);
    return {outcome == ProblemOutcome::kStop, outcome == ProblemOutcome::kSolve, !done, totals};
}

void TakeWorkerResult(const ProblemResult& result, void* context) {
    ProblemRun& run = *static_cast<ProblemRun*>(context);
    if (result.solved) AddTotals(&run.totals, result.totals);
    if (result.failed) run.failed = true;
    ProgressStep();
}

void ClearProgressLine(void*) { EndProgress(); }

// Begins the run: the progress line, and the workers when -j asks for them.
void StartProblemRun(ProblemRun* run, int argc, char** argv, FILE* list) {
    run->fromList = list != nullptr;
    run->totals = RunTotals();
    run->failed = false;
    StartProgress(argc, argv, list);
    run->workers = WorkersWanted();
    if (run->workers) StartWorkers({SolveInWorker, TakeWorkerResult, ClearProgressLine, run});
}

// One problem read: solved here, or handed to a worker.
void RunOne(Problem& problem, ProblemRun* run) {
    // A name its log line could not carry is refused before anything is solved, in its turn.
    const char* fault = resultLog != nullptr ? ResultLogNameFault(problem.name) : nullptr;
    if (fault != nullptr) {
        problem.status = ProblemStatus::kBadName;
        snprintf(problem.reason, sizeof(problem.reason), "%s", fault);
    }
    if (IsInputLost(problem)) run->failed = true;
    if (run->workers) {
        SubmitProblem(problem);
        return;
    }
    // A report on standard error starts on a line of its own, not after the progress line.
    if (problem.status != ProblemStatus::kRead) EndProgress();
    const ProblemOutcome outcome = ReportProblem(problem);
    if (outcome == ProblemOutcome::kStop) exit(1);
    if (outcome == ProblemOutcome::kSolve && !SolveProblem(problem, run->fromList, &run->totals))
        run->failed = true;
    ProgressStep();
}

// Reads and solves every problem behind name (a mal file, or a ".sfen" list of positions).
void RunProblemsOf(const char* name, ProblemRun* run) {
    Problem problem;
    if (!IsSfenListName(name)) {
        ReadMalProblem(name, &problem);
        RunOne(problem, run);
        return;
    }
    SfenList list;
    if (!OpenSfenList(name, &list, &problem)) {
        RunOne(problem, run);
        return;
    }
    while (NextSfenProblem(&list, &problem)) RunOne(problem, run);
}

// Writes the results still due and ends the workers.
void FinishProblemRun(ProblemRun* run) {
    if (run->workers) FinishWorkers();
    EndProgress();
}

}  // namespace

bool SolveBatch(int argc, char** argv, const BatchList& batchList) {
    Print("argc=%d\n", argc);
    Print("argv=[%s]\n", argc > 0 ? argv[0] : "");
    FILE* list = batchList.stream;
    if (argc > 0 && argv[0][0] == '@') {
        Print("cfg=[%s]\n", argv[0] + 1);
        if (list == nullptr) {
            errno = batchList.error;
            PrintSystemError(argv[0]);
            return false;
        }
    }
    // -q: the report of each problem, and what the solvers print, give way to one line.
    MuteConsole(quietConsole);
    ProblemRun run;
    StartProblemRun(&run, argc, argv, list);
    char name[NAME_SIZE];
    for (int next = 0;;) {
        if (list != nullptr) {
            if (!NextListName(list, name, &run.failed)) {
                if (ferror(list)) {
                    PrintSystemError(argv[0]);  // the rest of the list is lost
                    run.failed = true;
                }
                break;
            }
        } else {
            if (next >= argc) break;
            const char* arg = argv[next++];
            if (strlen(arg) >= size_t(NAME_SIZE)) {
                ReportSkippedName(arg, TOO_LONG);
                run.failed = true;
                continue;
            }
            strcpy(name, arg);
        }
        RunProblemsOf(name, &run);
    }
    if (list != nullptr) fclose(list);
    FinishProblemRun(&run);
    MuteConsole(false);
    const RunTotals& totals = run.totals;
    if (quietConsole) {
        PrintQuietTotals(totals);
        return !run.failed;
    }
    if (totals.total > totals.last) Print("\n総思考時間：%.4lfs\n", totals.total);
    Print("\n");
    Print("sizeof(TsumeVal)    =%d, sizeof(HashTbl)=%d\n", int(sizeof(TsumeVal)),
          int(sizeof(HashTbl)));
    Print("sizeof(Te)          =%d\n", int(sizeof(Te)));
    return !run.failed;
}
