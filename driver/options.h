// kazane's command line and the settings it fills.
#ifndef KAZANE_DRIVER_OPTIONS_H
#define KAZANE_DRIVER_OPTIONS_H

#include <cstdio>

// The -D value of the solver for hard problems.
constexpr int HARD_SOLVER_SELECTOR = 6;

// Process-wide settings read by the batch driver and the benchmarks.
extern int solverSelector;     // -D: 2 iterative deepening, 4 df-pn, HARD_SOLVER_SELECTOR
extern int orientationCount;   // -L: 1 to 4
extern int timeBudgetSeconds;  // -s: at least 1
extern FILE* resultLog;        // -o: the result log, or null
extern long tableMebibytes;    // -H: the -D6 table in MiB
extern bool firstProofOnly;    // -F: -D6 stops at its first proof, no shortest-mate search
extern const char* recordDirectory;  // -p: the folder for the -D6 KIF records, or null
extern bool overwriteRecords;        // -f: -p replaces a record of the same name
extern bool verifyProof;       // -V: -D6 walks its whole proof with the reference generators
extern bool conventionMode;    // -C: -D6 counts no futile interposition (composers' lengths)
extern bool otherMatesReport;  // -Y: -D6 lists the other mating checks at each attacker move
extern bool quietConsole;      // -q: one console line per solved orientation, then the totals
extern int jobCount;           // -j: problems solved at once, 1 = in this process
extern int threadCount;        // -T: threads each -D6 solve runs on

enum class CommandKind {
    kBatch,          // solve the problem arguments, or show the initial position if none
    kMoveBenchmark,  // -M, -M0, ...: legal-move generation benchmark on one file
    kCheckBenchmark, // -M1: check generation benchmark on one file
    kEvalBenchmark,  // -B: evaluation benchmark on one file
    kExit,           // the parser has reported everything; exit with status 1
};

struct Command {
    CommandKind kind;
    const char* file;     // the benchmark's problem file
    int firstArgument;    // index of the first problem argument (argc when none)
    const char* logName;  // -o: the result log to create, or null
};

// Reads the options left to right, filling the settings. Usage (a second -o included),
// "未実装" and an existing result log are reported here and give kExit. The result log is not
// created here: OpenResultLog does it once nothing else can refuse the run. Options of -D6
// given without it are named on standard error and left without effect.
Command ParseOptions(int argc, char** argv);

// Creates the result log named (nothing for null) and sets resultLog. A name that exists by
// now or cannot be created is reported; false then.
bool OpenResultLog(const char* name);

// The usage text, then PrintMoreUsage.
void PrintUsage();
// The options added after the original ones, one line each, after the usage text.
void PrintMoreUsage();

#endif  // KAZANE_DRIVER_OPTIONS_H
