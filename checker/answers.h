// The answer file: accepted answers per problem, keyed by the problem's file name.
#ifndef VERDO_ANSWERS_H
#define VERDO_ANSWERS_H

#include <cstdio>
#include <functional>
#include <map>
#include <string>

// File-name key -> accepted answer text, both raw Shift_JIS bytes. One key may have several
// entries. std::less<> lets lookups use a plain buffer without building a string.
using AnswerMap = std::multimap<std::string, std::string, std::less<>>;

// Filled by ReadAnswerFile before the log is read, unchanged afterwards.
extern AnswerMap answerMap;

constexpr int kMaxAnswerFields = 100;  // answer fields read from one line at most
constexpr int kTooManyAnswers = 99;    // a line with this many answers ends the run
constexpr int kNoAnswerReports = 5;    // "no answer" lines reported at most
constexpr int kAnswersTooMany = -2;    // ReadAnswerStream: a line had too many answers

// Returns the file-name key of path (a pointer into path): what follows the last "\" or "/"
// found scanning bytes backwards from the last down to the second; the whole path when there
// is none (a separator in the first byte is kept). Byte-wise: the second byte of a double-byte
// character counts too.
const char* FileNameKey(const char* path);

// Adds the answers of every line of fp to answerMap and reports lines without answers.
// Returns 0; -1 on a read error (reported for path); kAnswersTooMany after reporting a line
// with kTooManyAnswers or more answers.
int ReadAnswerStream(std::FILE* fp, const char* path);

// Reads the answer file at path into answerMap. Returns 0, or -1 when it cannot be opened or
// read (the system error message is printed). Ends the process with status 1 on a line with
// too many answers.
int ReadAnswerFile(const char* path);

#endif
