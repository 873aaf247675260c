// Line and field handling shared by the answer-file and result-log readers.
#ifndef VERDO_LINE_H
#define VERDO_LINE_H

#include <cstddef>
#include <cstdio>

// Bytes of a line buffer. A line of more than kLineSize - 2 bytes before its line end is read in
// pieces of kLineSize - 1 bytes, each handled as a line of its own (and counted as one).
constexpr int kLineSize = 512;

// Reads the next line piece (line end included when it fits) into buf, kLineSize bytes.
// Returns false at the end of the file or on a read error (ferror tells which).
bool ReadLinePiece(char* buf, std::FILE* fp);

// True when the line is a comment: its first byte is "#".
inline bool IsCommentLine(const char* line) {
    return line[0] == '#';
}

// Ends text at its first "\n" or "\r".
void CutLineEnd(char* text);

// Returns the field at *cursor and moves *cursor past it, or nullptr when no field is left.
// Fields are separated by tabs, a run of tabs counting as one (so no field is empty); the tab
// after the field is overwritten with the terminating NUL.
char* NextField(char** cursor);

// Copies src into dst of size bytes (size > 0), cut to size - 1 bytes; dst is always terminated.
void CopyField(char* dst, std::size_t size, const char* src);

// Prints the system error message for path: the path, ": " and the text of error errnum.
void PrintSystemError(const char* path, int errnum);

#endif
