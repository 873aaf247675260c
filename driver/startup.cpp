#include "startup.h"

#include <cstdio>
#include <cstring>

#include "base/output.h"
#include "base/processors.h"
#include "board/shogi.h"
#include "driver/batch/batch.h"
#include "driver/batch/hard_solve.h"
#include "driver/benchmarks/benchmarks.h"
#include "driver/jobs/worker_pool.h"
#include "driver/solution/solution_record.h"
#include "eval/fv.h"
#include "options.h"

namespace {

int initTablesCount = 0;  // InitTables runs its work once per process

}  // namespace

void PrintStartupLines() {
    Print("kazane 0.1 built by GCC %d.%d.%d\n", __GNUC__, __GNUC_MINOR__, __GNUC_PATCHLEVEL__);
    Print("x86 Edition\n");
    Print("sizeof(void*) = %u\n", unsigned(sizeof(void*)));
}

void InitTables() {
    if (initTablesCount >= 1) return;
    // Set before the work, so a failed weights load is not tried again by a later call.
    initTablesCount = 1;
    FillPieceKey();
    LoadFv();
}

void InitialPosition(unsigned char cells[81], int hands[24]) {
    static const unsigned char initial[81] = {
        KY + GOTE, KE + GOTE, GI + GOTE, KI + GOTE, OU + GOTE, KI + GOTE, GI + GOTE, KE + GOTE,
        KY + GOTE,                                                                  // rank 1
        0, HI + GOTE, 0, 0, 0, 0, 0, KA + GOTE, 0,                                  // rank 2
        FU + GOTE, FU + GOTE, FU + GOTE, FU + GOTE, FU + GOTE, FU + GOTE, FU + GOTE, FU + GOTE,
        FU + GOTE,                                                                  // rank 3
        0, 0, 0, 0, 0, 0, 0, 0, 0,                                                  // rank 4
        0, 0, 0, 0, 0, 0, 0, 0, 0,                                                  // rank 5
        0, 0, 0, 0, 0, 0, 0, 0, 0,                                                  // rank 6
        FU, FU, FU, FU, FU, FU, FU, FU, FU,                                         // rank 7
        0, KA, 0, 0, 0, 0, 0, HI, 0,                                                // rank 8
        KY, KE, GI, KI, OU, KI, GI, KE, KY,                                         // rank 9
    };
    // The size comes from initial: cells is a pointer here, and its sizeof would not be 81.
    memcpy(cells, initial, sizeof(initial));
    for (int i = 0; i < 24; ++i) hands[i] = 0;
}

namespace {

// Every check that can refuse a batch run comes before the result log is created, so that a
// refused run leaves no log to be refused as existing when it is tried again.
bool PrepareBatch(const Command& command, int argc, char** argv, BatchList* list) {
    const bool hard = solverSelector == HARD_SOLVER_SELECTOR;
    if (hard && !PrepareHardSolver()) return false;
    if (!CheckJobCount()) return false;
    // -T threads for each of the -j solves: no more than the processors the process may use.
    const int threads = hard ? threadCount : 1;
    if (threads > 1 && jobCount * threads > StartProcessorCount()) {
        fprintf(stderr, "kazane: -j %d -T %d: this process may use only %d processors\n",
                jobCount, threads, StartProcessorCount());
        return false;
    }
    // A solve in this process gets its threads here, on processors of their own; a worker's
    // start in the worker.
    if (threads > 1 && !WorkersWanted()) {
        PinToStartProcessorRange(0, threads);
        if (!StartHardSolverThreads()) return false;
    }
    if (hard && recordDirectory != nullptr && !PrepareRecordDirectory(recordDirectory))
        return false;
    // A list that cannot be opened is reported in its place in the run, which then ends; so is
    // a selector that names no solver, once the first problem is read.
    if (!OpenBatchList(argc - command.firstArgument, argv + command.firstArgument, list))
        return true;
    return !SolverSelectorSolves(solverSelector) || OpenResultLog(command.logName);
}

int RunKazane(int argc, char** argv) {
    PrintStartupLines();
    InitTables();
    Command command = ParseOptions(argc, argv);
    if (command.kind != CommandKind::kExit && command.kind != CommandKind::kBatch &&
        !OpenResultLog(command.logName))
        return 1;
    switch (command.kind) {
        case CommandKind::kExit:
            return 1;
        case CommandKind::kMoveBenchmark:
            MoveGenerationBenchmark(command.file);
            return 1;
        case CommandKind::kCheckBenchmark:
            CheckGenerationBenchmark(command.file);
            return 1;
        case CommandKind::kEvalBenchmark:
            EvaluationBenchmark(command.file);
            return 1;
        case CommandKind::kBatch:
            break;
    }
    if (command.firstArgument >= argc) {
        if (!OpenResultLog(command.logName)) return 1;
        unsigned char cells[81];
        int hands[24];
        InitialPosition(cells, hands);
        Board board(cells, hands);
        board.PrintLetters();
        return 0;
    }
    BatchList list;
    if (!PrepareBatch(command, argc, argv, &list)) return 1;
    unsigned long processMask, systemMask;
    if (GetAffinityMasks(&processMask, &systemMask)) {
        Print("ProcessMask=%lu, SystemMask=%lu\n", processMask, systemMask);
        if (solverSelector == HARD_SOLVER_SELECTOR && threadCount > 1 && !WorkersWanted())
            PinToStartProcessorRange(0, threadCount);
        else
            SetAffinityMask(FirstProcessorMask(processMask));
    }
    return SolveBatch(argc - command.firstArgument, argv + command.firstArgument, list) ? 0 : 1;
}

}  // namespace

int KazaneMain(int argc, char** argv) {
    int status = RunKazane(argc, argv);
    // The last lines of the log and the console leave their buffers here: a run whose output
    // did not reach its file must not end with status 0.
    if (resultLog != nullptr && !CloseOutput(resultLog)) status = 1;
    // Drops the pointer to the closed log so that nothing can write through it.
    resultLog = nullptr;
    if (!CloseOutput(stdout)) status = 1;
    return status;
}
