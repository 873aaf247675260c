#include "problem_source.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/output.h"
#include "base/system.h"
#include "problem/reader.h"

namespace {

constexpr int SFEN_LINE_SIZE = 512;  // a position line is at most 511 bytes
constexpr int LINE_NUMBER_DIGITS = 20;

void Clear(Problem* problem, const char* name) {
    memset(problem, 0, sizeof(*problem));
    snprintf(problem->name, sizeof(problem->name), "%s", name);
}

enum class LineRead { kEnd, kLine, kTooLong, kNulByte };

// Reads one line into line. A line ends at LF, CR LF or a CR alone: lists written with CR line
// ends hold one position per CR, not one line cut at its first CR. A line too long for the
// buffer or holding a NUL byte (which would hide the text after it) is read to its end and
// refused. A read error ends the list there: the part of the line before it is no position.
LineRead ReadSfenLine(FILE* stream, char line[SFEN_LINE_SIZE]) {
    int length = 0, c;
    bool tooLong = false, nul = false;
    while ((c = getc(stream)) != EOF && c != '\n' && c != '\r') {
        if (c == 0) nul = true;
        if (length < SFEN_LINE_SIZE - 1)
            line[length++] = char(c);
        else
            tooLong = true;
    }
    if (c == '\r') {
        const int next = getc(stream);
        if (next != '\n' && next != EOF) ungetc(next, stream);
    }
    if (c == EOF && ferror(stream)) return LineRead::kEnd;
    if (c == EOF && length == 0 && !tooLong && !nul) return LineRead::kEnd;
    line[length] = 0;
    if (nul) return LineRead::kNulByte;
    return tooLong ? LineRead::kTooLong : LineRead::kLine;
}

}  // namespace

FILE* OpenInputFile(const char* name) {
    FILE* stream = fopen(name, "r");
    if (stream != nullptr && IsDirectory(stream)) {
        fclose(stream);
        errno = EISDIR;
        return nullptr;
    }
    return stream;
}

void ReadMalProblem(const char* name, Problem* problem) {
    Clear(problem, name);
    FILE* stream = OpenInputFile(name);
    if (stream == nullptr) {
        problem->status = ProblemStatus::kOpenFailed;
        problem->error = errno;
        return;
    }
    ReadFailure failure;
    static_assert(sizeof(failure.text) <= sizeof(problem->reason), "the reason fits");
    errno = 0;
    problem->side = ReadProblem(stream, problem->cells, problem->hands, &failure);
    problem->status = problem->side < 0 ? ProblemStatus::kRejected : ProblemStatus::kRead;
    if (problem->side < 0) snprintf(problem->reason, sizeof(problem->reason), "%s", failure.text);
    // A read error makes the reader see an end of file: what it made of the part before is
    // neither the problem nor a fault of the file.
    if (ferror(stream)) {
        problem->status = ProblemStatus::kOpenFailed;
        problem->error = errno != 0 ? errno : EIO;
        problem->reason[0] = 0;
    }
    fclose(stream);
}

long long CountSfenPositions(FILE* stream) {
    char line[SFEN_LINE_SIZE];
    long long count = 0;
    for (LineRead read; (read = ReadSfenLine(stream, line)) != LineRead::kEnd;)
        if (read != LineRead::kLine || !IsSfenBlankLine(line)) ++count;
    return count;
}

bool IsSfenListName(const char* name) {
    const size_t length = strlen(name);
    return length > 5 && strcmp(name + length - 5, ".sfen") == 0;
}

bool OpenSfenList(const char* name, SfenList* list, Problem* problem) {
    Clear(problem, name);
    list->stream = nullptr;
    list->fileName = name;
    list->lineNumber = 0;
    // Every position is named "<file>:<line>", which must fit a problem name.
    if (strlen(name) + 1 + LINE_NUMBER_DIGITS >= sizeof(problem->name)) {
        problem->status = ProblemStatus::kOpenFailed;
        snprintf(problem->reason, sizeof(problem->reason),
                 "file name too long to name its positions");
        return false;
    }
    list->stream = OpenInputFile(name);
    if (list->stream == nullptr) {
        problem->status = ProblemStatus::kOpenFailed;
        problem->error = errno;
        return false;
    }
    return true;
}

bool NextSfenProblem(SfenList* list, Problem* problem) {
    char line[SFEN_LINE_SIZE];
    if (list->stream == nullptr) return false;
    for (;;) {
        errno = 0;
        const LineRead read = ReadSfenLine(list->stream, line);
        if (read == LineRead::kEnd) {
            const bool failed = ferror(list->stream);
            const int error = errno != 0 ? errno : EIO;
            fclose(list->stream);
            list->stream = nullptr;
            if (!failed) return false;
            Clear(problem, list->fileName);
            problem->status = ProblemStatus::kOpenFailed;
            problem->error = error;
            return true;
        }
        ++list->lineNumber;
        if (read == LineRead::kLine && IsSfenBlankLine(line)) continue;
        memset(problem, 0, sizeof(*problem));
        snprintf(problem->name, sizeof(problem->name), "%s:%ld", list->fileName, list->lineNumber);
        problem->status = ProblemStatus::kBadLine;
        if (read == LineRead::kTooLong)
            snprintf(problem->reason, sizeof(problem->reason), "line longer than %d bytes",
                     SFEN_LINE_SIZE - 1);
        else if (read == LineRead::kNulByte)
            snprintf(problem->reason, sizeof(problem->reason), "NUL byte in the line");
        else if ((problem->side =
                      ReadSfen(line, problem->cells, problem->hands, problem->reason)) >= 0)
            problem->status = ProblemStatus::kRead;
        return true;
    }
}

ProblemOutcome ReportProblem(const Problem& problem) {
    switch (problem.status) {
        case ProblemStatus::kRead:
            Print("読込み成功！[%s]\n", problem.name);
            return ProblemOutcome::kSolve;
        case ProblemStatus::kRejected:
            Print("読込み失敗！[%s]\n", problem.name);
            fprintf(stderr, "%s: %s\n", problem.name, problem.reason);  // so that it can be mended
            return ProblemOutcome::kStop;
        case ProblemStatus::kBadName:
            ReportSkippedName(problem.name, problem.reason);
            return ProblemOutcome::kSkip;
        case ProblemStatus::kOpenFailed:
            fprintf(stderr, "%s: %s\n", problem.name,
                    problem.error != 0 ? SystemErrorText(problem.error) : problem.reason);
            return ProblemOutcome::kSkip;
        case ProblemStatus::kBadLine:
            fprintf(stderr, "%s: %s\n", problem.name, problem.reason);
            return ProblemOutcome::kSkip;
    }
    return ProblemOutcome::kSkip;
}

void ReportSkippedName(const char* name, const char* reason) {
    fprintf(stderr, "%.40s...: problem name %s, skipped\n", name, reason);
}

bool IsInputLost(const Problem& problem) {
    return problem.status == ProblemStatus::kOpenFailed ||
           problem.status == ProblemStatus::kBadName;
}
