// verdo answer-file log-file: scores a kazane result log against the accepted answers.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "answers.h"
#include "log_check.h"
#include "messages.h"

namespace {

// The report leaves its buffer at the end: a score that never reached its file must not end
// with status 0. A failed write leaves the error flag set and its bytes behind, so flushing
// again gives the reason.
bool CloseStandardOutput() {
    bool written = std::fflush(stdout) == 0 && !std::ferror(stdout);
    int error = errno;
    if (std::fclose(stdout) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written) std::fprintf(stderr, kFmtWriteError, std::strerror(error));
    return written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs(kMsgUsage, stderr);
        return 1;
    }
    if (ReadAnswerFile(argv[1]) == -1) return 1;
    // A log that cannot be read is reported and scored as nothing; the status tells a script
    // that no score came out.
    const bool logRead = CheckLogFile(argv[2]) == 0;
    return CloseStandardOutput() && logRead ? 0 : 1;
}
