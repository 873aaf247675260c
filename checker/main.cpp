// verdo answer-file log-file: scores a kazane result log against the accepted answers.
#include <cstdio>

#include "answers.h"
#include "log_check.h"
#include "messages.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs(kMsgUsage, stderr);
        return 1;
    }
    if (ReadAnswerFile(argv[1]) == -1) return 1;
    // The score is the output; a log that cannot be read is reported but is no failure.
    CheckLogFile(argv[2]);
    return 0;
}
