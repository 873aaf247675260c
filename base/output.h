// The two output channels of kazane: the console, and a given stream (console or result log).
#ifndef KAZANE_BASE_OUTPUT_H
#define KAZANE_BASE_OUTPUT_H

#include <cstddef>
#include <cstdio>

// All console text goes through Print, so it has one place to be redirected or buffered.
// A write that fails (a full disk, a file-size limit) ends the process with status 1 after a
// message on standard error: going on would lose the results while the run looked successful.
// What was written before stays.
void Print(const char* format, ...) __attribute__((format(printf, 1, 2)));
void FPrint(FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Writes size bytes to the stream; a failed write ends the process as a failed print does.
void WriteOutput(FILE* stream, const void* bytes, size_t size);

// Flushes the stream; a failed flush ends the process as a failed write does.
void FlushOutput(FILE* stream);

// Flushes and closes the stream; false, with the message of a failed write, when either failed.
bool CloseOutput(FILE* stream);

// -u: from now on standard output and standard error are written in UTF-8. Every text kazane
// writes is Shift_JIS (its own texts, and the names and lines it read); the two streams are
// replaced by streams that convert what is written to them, whoever writes it, so nothing can
// slip past. ASCII is kept as it is (a backslash stays a backslash), and bytes that are no
// Shift_JIS are passed on unchanged rather than lost. Files opened by name, the result log
// among them, stay Shift_JIS. False, with nothing changed, when the system cannot convert.
bool UseUtf8Console();

// Writes bytes that are already in the console's encoding (a worker's captured console text) to
// standard output or standard error as they are; fails as Print does.
void WriteConsoleBytes(FILE* stream, const char* bytes, size_t size);

// -q: while muted, Print and FPrint to standard output write nothing; PrintUnmuted writes
// anyway. Standard error is never muted.
void MuteConsole(bool muted);
void PrintUnmuted(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The result log, at a line end: from now on a failed write or flush of it cuts it back to its
// length at its last FlushOutput (or at this call), dropping what is still buffered, so that a
// full disk leaves whole lines that verdo reads rather than a torn last one.
void KeepWholeLines(FILE* log);

#endif  // KAZANE_BASE_OUTPUT_H
