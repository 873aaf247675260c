// The problems behind one problem name: a mal file is one problem, a file whose name ends in
// ".sfen" holds one position per line, each a problem of its own named "<file>:<line>".
#ifndef KAZANE_DRIVER_INPUT_PROBLEM_SOURCE_H
#define KAZANE_DRIVER_INPUT_PROBLEM_SOURCE_H

#include <cstdio>
#include <type_traits>

#include "problem/sfen.h"

constexpr int PROBLEM_NAME_SIZE = 512;  // a problem name is at most 511 bytes

enum class ProblemStatus : int {
    kRead,        // cells, hands and side hold the problem
    kOpenFailed,  // the file could not be opened or read; error holds the system error number
                  // (or reason a text when error is 0); the batch goes on and ends failing
    kRejected,    // the mal reader refused the file: the batch stops
    kBadLine,     // an SFEN line was refused; reason says why, the batch goes on
    kBadName,     // the name cannot go into the result log; reason says why, the batch goes on
};

constexpr int PROBLEM_REASON_SIZE = 200;  // the mal reader's and the SFEN reader's reasons fit

// One problem as read, before anything is reported: a plain record, so that it can be handed
// to a worker process as it is.
struct Problem {
    char name[PROBLEM_NAME_SIZE];
    ProblemStatus status;
    int side;   // 0 or 16 when read
    int error;  // kOpenFailed: errno of the failed open or read
    char reason[PROBLEM_REASON_SIZE];
    unsigned char cells[81];
    int hands[24];
};
static_assert(std::is_trivially_copyable<Problem>::value, "a problem is copied as bytes");
static_assert(PROBLEM_REASON_SIZE >= SFEN_REASON_SIZE, "an SFEN reason fits");

// Opens a file named as input for reading. A directory opens but holds nothing to read: it is
// refused with errno EISDIR, so that it is reported instead of giving nothing in silence.
FILE* OpenInputFile(const char* name);

// Reads the mal file name into problem. Prints nothing.
void ReadMalProblem(const char* name, Problem* problem);

// True when name ends in ".sfen".
bool IsSfenListName(const char* name);

// An open SFEN list: its positions are read one line at a time, so a list of any length runs
// in the same memory.
struct SfenList {
    FILE* stream;
    const char* fileName;
    long lineNumber;  // of the line read last
};

// The problems the rest of an SFEN list stream holds, read as NextSfenProblem reads them (lines
// that are neither blank nor comments, refused ones included).
long long CountSfenPositions(FILE* stream);

// Opens the SFEN list name (which must outlive the list). On failure fills problem with the
// report (kOpenFailed) and returns false.
bool OpenSfenList(const char* name, SfenList* list, Problem* problem);

// Reads the next position line into problem (kRead or kBadLine); blank and "#" lines are
// skipped. A read error gives the list's own report (kOpenFailed, named after the file) in
// place of the line it cut short. Returns false at the end of the list, which is then closed.
bool NextSfenProblem(SfenList* list, Problem* problem);

enum class ProblemOutcome { kSolve, kSkip, kStop };

// Prints what reading gave, as the batch reports it: "読込み成功！[name]" for a problem read,
// "読込み失敗！[name]" for a file the mal reader refused, with the reader's reason on standard
// error (kStop: the batch ends with status 1),
// the system error or the SFEN line's reason on standard error (kSkip).
ProblemOutcome ReportProblem(const Problem& problem);

// A name that cannot be a problem name is shown by its first bytes, with why, and skipped.
void ReportSkippedName(const char* name, const char* reason);

// The problem's file or list could not be read, or its name not taken: reported and skipped,
// and the run ends with a failure status so that a script can tell.
bool IsInputLost(const Problem& problem);

#endif  // KAZANE_DRIVER_INPUT_PROBLEM_SOURCE_H
