#include "output.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>

#include "platform.h"

namespace {

// The console or, the only other stream the routines are given, the result log.
void ReportWriteError(FILE* stream, int error) {
    fprintf(stderr, "kazane: writing %s failed: %s\n",
            stream == stdout ? "standard output" : "the result log", SystemErrorText(error));
}

[[noreturn]] void WriteFailed(FILE* stream) {
    ReportWriteError(stream, errno);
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

void FlushOutput(FILE* stream) {
    if (fflush(stream) != 0) WriteFailed(stream);
}

bool CloseOutput(FILE* stream) {
    // A failed flush leaves its error flag set and its bytes behind, so flushing again gives the
    // reason; fclose alone does not report an error seen before it.
    bool written = fflush(stream) == 0 && !ferror(stream);
    int error = errno;
    if (fclose(stream) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written) ReportWriteError(stream, error);
    return written;
}
