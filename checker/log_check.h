// Scoring of a kazane result log against answerMap.
#ifndef VERDO_LOG_CHECK_H
#define VERDO_LOG_CHECK_H

#include <cstdint>
#include <cstdio>

// Totals over all scored lines of the log. Malformed lines count in none of them.
struct LogTotals {
    long long total;            // lines scored
    long long correct;          // lines whose answer is accepted
    long long undecided;        // lines whose answer starts with the undecided text
    double timeSum;             // solving times, seconds
    std::uint64_t nodeSum;      // field 4, search nodes
    std::uint64_t mateNodeSum;  // field 5, mate-search nodes
};

extern LogTotals logTotals;

constexpr int kLogUnknownProblem = -2;  // ScoreLogLine: the answer map lacks the problem

// Scores one log line (line end already cut; the line is split in place). Returns 1 (correct),
// 0 (wrong), -1 (malformed: a field is missing or not a number, reported except a missing
// field 1) or kLogUnknownProblem after reporting a problem the answer map does not know.
// Prints the scored line and adds it to logTotals.
int ScoreLogLine(long long lineNo, char* line);

// As ScoreLogLine, but ends the process with status 1 for a problem the answer map lacks.
int CheckLogLine(long long lineNo, char* line);

// Scores every line of fp, reports malformed lines and prints the summary. Returns 0; -1 on a
// read error (reported for path, no summary); kLogUnknownProblem as ScoreLogLine does.
int CheckLogStream(std::FILE* fp, const char* path);

// Scores the log file at path. Returns 0, or -1 when it cannot be opened or read (the system
// error message is printed, no summary). Ends the process with status 1 for an unknown problem.
int CheckLogFile(const char* path);

// Prints the summary of logTotals, or that nothing was scored.
void PrintLogSummary();

// Empties answerMap and zeroes logTotals, for running the checker again in one process.
void ResetChecker();

#endif
