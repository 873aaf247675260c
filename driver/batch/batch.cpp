// The batch driver: every problem of the command line or a list file, solved here or by the
// worker processes of -j, with the lines that open and close the run.
#include "batch.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/output.h"
#include "base/system.h"
#include "board/shogi.h"
#include "driver/jobs/worker_pool.h"
#include "driver/options.h"
#include "hard_solve.h"
#include "mate/dfpn_hash.h"
#include "mate/id.h"
#include "problem_solve.h"
#include "progress.h"
#include "quiet_report.h"

namespace {

constexpr int NAME_SIZE = PROBLEM_NAME_SIZE;

void PrintSystemError(const char* name) { fprintf(stderr, "%s: %s\n", name, SystemErrorText(errno)); }

// Why a name is refused, for ReportSkippedName.
const char TOO_LONG[] = "longer than 511 bytes";
static_assert(NAME_SIZE == 512, "TOO_LONG names the bound");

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

}  // namespace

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

bool StartWorker(void*) { return solverSelector != HARD_SOLVER_SELECTOR || StartHardSolverThreads(); }

// Begins the run: the progress line, and the workers when -j asks for them.
void StartProblemRun(ProblemRun* run, int argc, char** argv, FILE* list) {
    run->fromList = list != nullptr;
    run->totals = RunTotals();
    run->failed = false;
    StartProgress(argc, argv, list);
    run->workers = WorkersWanted();
    if (run->workers)
        StartWorkers({StartWorker, SolveInWorker, TakeWorkerResult, ClearProgressLine, run});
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
