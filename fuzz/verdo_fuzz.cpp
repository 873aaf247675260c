// Drives the answer-file reader, the log reader and the line scorer on arbitrary bytes. The
// readers take streams so that nothing here ends the process; output goes to stdout/stderr
// (run the fuzzer with -close_fd_mask=3).
#include "verdo_fuzz.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "answers.h"
#include "log_check.h"

namespace {

// Reads size bytes through a FILE, as the checker reads its files.
int RunOnStream(const std::uint8_t* data, std::size_t size, bool answers) {
    // fmemopen wants a writable, non-null buffer even for reading; a copy of just the bytes
    // (plus one, for an empty input) also lets ASan see any overread.
    std::vector<std::uint8_t> copy(size + 1);
    if (size > 0) std::memcpy(copy.data(), data, size);
    std::FILE* fp = fmemopen(copy.data(), size, "r");
    if (fp == nullptr) return -1;
    int result = answers ? ReadAnswerStream(fp, "answers") : CheckLogStream(fp, "log");
    std::fclose(fp);
    return result;
}

}  // namespace

int VerdoFuzzOne(const std::uint8_t* data, std::size_t size) {
    ResetChecker();
    const void* mark = size > 0 ? std::memchr(data, '\f', size) : nullptr;
    const std::size_t answerSize =
        mark ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(mark) - data) : size;
    const std::uint8_t* logData = data + answerSize + (mark ? 1 : 0);
    const std::size_t logSize = size - answerSize - (mark ? 1 : 0);

    if (RunOnStream(data, answerSize, true) != 0) return 0;
    RunOnStream(logData, logSize, false);

    // The whole log as one line of any length, as a caller of the scorer may hand it over.
    std::vector<char> line(logData, logData + logSize);
    line.push_back('\0');
    ScoreLogLine(1, line.data());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return VerdoFuzzOne(data, size);
}
