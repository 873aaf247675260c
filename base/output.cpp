#include "output.h"

#include <iconv.h>
#include <stdio_ext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "system.h"

namespace {

bool consoleMuted = false;

// The console's Shift_JIS as the system's converter names it: CP932 reads every Shift_JIS
// code as SHIFT_JIS does, ASCII as ASCII (SHIFT_JIS would turn a backslash into a yen sign),
// and the double-byte codes Windows adds as well.
const char CONSOLE_CODE[] = "CP932";

// A console stream written in UTF-8: the descriptor it writes to, its converter, and the lead
// byte of a two-byte character whose second byte comes with the next write.
struct Utf8Stream {
    bool open;
    bool failed;  // a write failed: closing the stream reports it
    int error;
    int fd;
    iconv_t convert;
    int pendingBytes;
    char pending[1];  // a Shift_JIS character is at most two bytes
};
Utf8Stream utf8Console[2];  // standard output, standard error

bool WriteAll(Utf8Stream& s, const char* bytes, size_t size) {
    while (size > 0) {
        const ssize_t n = write(s.fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            s.failed = true;
            s.error = n < 0 ? errno : EIO;
            errno = s.error;
            return false;
        }
        bytes += n;
        size -= size_t(n);
    }
    return true;
}

// Converts the bytes onto the descriptor. A byte that starts no Shift_JIS character goes out
// as it is; a character cut off at the end waits in pending for the next write.
bool WriteConverted(Utf8Stream& s, char* in, size_t size) {
    char out[1024];
    while (size > 0) {
        char* to = out;
        size_t room = sizeof(out);
        const size_t converted = iconv(s.convert, &in, &size, &to, &room);
        const int error = converted == size_t(-1) ? errno : 0;
        if (!WriteAll(s, out, size_t(to - out))) return false;
        if (error == EILSEQ || (error == EINVAL && size > sizeof(s.pending))) {
            if (!WriteAll(s, in, 1)) return false;
            ++in;
            --size;
        } else if (error == EINVAL) {
            memcpy(s.pending, in, size);
            s.pendingBytes = int(size);
            size = 0;
        }
    }
    return true;
}

// The stream's write function: pending bytes go first, then the new ones, through a buffer
// that holds both.
ssize_t Utf8Write(void* cookie, const char* data, size_t size) {
    Utf8Stream& s = *static_cast<Utf8Stream*>(cookie);
    char buffer[sizeof(s.pending) + 4096];
    for (size_t used = 0; used < size;) {
        size_t n = size_t(s.pendingBytes);
        memcpy(buffer, s.pending, n);
        s.pendingBytes = 0;
        const size_t take = size - used < sizeof(buffer) - n ? size - used : sizeof(buffer) - n;
        memcpy(buffer + n, data + used, take);
        used += take;
        if (!WriteConverted(s, buffer, n + take)) return -1;
    }
    return ssize_t(size);
}

// What waits at the end of the text has no second byte coming: it goes out as it is.
bool WritePending(Utf8Stream& s) {
    const size_t n = size_t(s.pendingBytes);
    s.pendingBytes = 0;
    return WriteAll(s, s.pending, n);
}

int Utf8Close(void* cookie) {
    Utf8Stream& s = *static_cast<Utf8Stream*>(cookie);
    WritePending(s);
    iconv_close(s.convert);
    s.open = false;
    if (!s.failed) return 0;
    errno = s.error;
    return -1;
}

// At exit the streams are flushed after this runs, so the buffered text is sent first.
void FlushUtf8ConsoleAtExit() {
    if (utf8Console[0].open && fflush(stdout) == 0) WritePending(utf8Console[0]);
    if (utf8Console[1].open) WritePending(utf8Console[1]);
}

Utf8Stream* Utf8StreamOf(FILE* stream) {
    if (stream == stdout && utf8Console[0].open) return &utf8Console[0];
    if (stream == stderr && utf8Console[1].open) return &utf8Console[1];
    return nullptr;
}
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
    if (consoleMuted) return;
    va_list args;
    va_start(args, format);
    const int written = vfprintf(stdout, format, args);
    va_end(args);
    if (written < 0) WriteFailed(stdout);
}

void FPrint(FILE* stream, const char* format, ...) {
    if (consoleMuted && stream == stdout) return;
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

bool UseUtf8Console() {
    if (utf8Console[0].open) return true;
    iconv_t convert[2];
    for (int i = 0; i < 2; ++i) {
        convert[i] = iconv_open("UTF-8", CONSOLE_CODE);
        if (convert[i] == iconv_t(-1)) {
            if (i == 1) iconv_close(convert[0]);
            return false;
        }
    }
    // What was written before (the start-up lines) leaves in order, as it is.
    fflush(stdout);
    fflush(stderr);
    const cookie_io_functions_t io = {nullptr, Utf8Write, nullptr, Utf8Close};
    FILE* streams[2];
    for (int i = 0; i < 2; ++i) {
        utf8Console[i] = Utf8Stream();
        utf8Console[i].fd = i == 0 ? STDOUT_FILENO : STDERR_FILENO;
        utf8Console[i].convert = convert[i];
        streams[i] = fopencookie(&utf8Console[i], "w", io);
    }
    if (streams[0] == nullptr || streams[1] == nullptr) {
        for (int i = 0; i < 2; ++i) {
            if (streams[i] != nullptr)
                fclose(streams[i]);
            else
                iconv_close(convert[i]);
        }
        return false;
    }
    // Buffered as the standard streams are: standard output by lines on a terminal, standard
    // error not at all.
    setvbuf(streams[0], nullptr, isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF, BUFSIZ);
    setvbuf(streams[1], nullptr, _IONBF, 0);
    for (int i = 0; i < 2; ++i) utf8Console[i].open = true;
    stdout = streams[0];
    stderr = streams[1];
    atexit(FlushUtf8ConsoleAtExit);
    return true;
}

void WriteConsoleBytes(FILE* stream, const char* bytes, size_t size) {
    if (size == 0) return;
    Utf8Stream* s = Utf8StreamOf(stream);
    if (s == nullptr) {
        // A failed console write ends the run, as Print's does; standard error is not checked.
        if (stream == stdout)
            WriteOutput(stream, bytes, size);
        else
            fwrite(bytes, 1, size, stream);
        return;
    }
    FlushOutput(stream);
    WritePending(*s);
    WriteAll(*s, bytes, size);
}

void MuteConsole(bool muted) {
    consoleMuted = muted;
}

void PrintUnmuted(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int written = vfprintf(stdout, format, args);
    va_end(args);
    if (written < 0) WriteFailed(stdout);
}

void KeepWholeLines(FILE* log) {
    wholeLineStream = log;
    const off_t length = ftello(log);
    wholeLineBytes = length >= 0 ? length : 0;
}
