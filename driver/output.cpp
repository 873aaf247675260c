#include "output.h"

#include <stdio_ext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>

#include "platform.h"

namespace {

FILE* wholeLineStream = nullptr;  // the stream of KeepWholeLines
off_t wholeLineBytes = 0;         // its length in whole lines

// The console or, the only other stream the routines are given, the result log.
void ReportWriteError(FILE* stream, int error) {
    fprintf(stderr, "kazane: writing %s failed: %s\n",
            stream == stdout ? "standard output" : "the result log", SystemErrorText(error));
}

// A write that failed may have put part of a line in the file, and the buffer holds the rest,
// which the exit would try to write again.
void CutToWholeLines(FILE* stream) {
    if (stream != wholeLineStream) return;
    __fpurge(stream);
    if (ftruncate(fileno(stream), wholeLineBytes) != 0)
        fprintf(stderr, "kazane: cutting the result log back to its last whole line failed: %s\n",
                SystemErrorText(errno));
}

[[noreturn]] void WriteFailed(FILE* stream) {
    const int error = errno;
    CutToWholeLines(stream);
    ReportWriteError(stream, error);
    exit(1);
}

}  // namespace

void Print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int written = vfprintf(stdout, format, args);
    va_end(args);
    if (written < 0) WriteFailed(stdout);
}

void FPrint(FILE* stream, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int written = vfprintf(stream, format, args);
    va_end(args);
    if (written < 0) WriteFailed(stream);
}

void WriteOutput(FILE* stream, const void* bytes, size_t size) {
    if (size > 0 && fwrite(bytes, 1, size, stream) != size) WriteFailed(stream);
}

void FlushOutput(FILE* stream) {
    if (fflush(stream) != 0) WriteFailed(stream);
    if (stream != wholeLineStream) return;
    const off_t length = ftello(stream);
    if (length >= 0) wholeLineBytes = length;
}

bool CloseOutput(FILE* stream) {
    // A failed flush leaves its error flag set and its bytes behind, so flushing again gives the
    // reason; fclose alone does not report an error seen before it.
    bool written = fflush(stream) == 0 && !ferror(stream);
    int error = errno;
    if (!written) CutToWholeLines(stream);
    if (stream == wholeLineStream) wholeLineStream = nullptr;
    if (fclose(stream) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written) ReportWriteError(stream, error);
    return written;
}

void KeepWholeLines(FILE* log) {
    wholeLineStream = log;
    const off_t length = ftello(log);
    wholeLineBytes = length >= 0 ? length : 0;
}
