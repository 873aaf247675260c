/*
 * Loads the accepted answers into the shared answerMap. Each line is split at tabs: the first
 * field, cut down to its file name, is the key, and every later field becomes one entry under it.
 * ReadAnswerFile owns the stream and decides when to exit, while ReadAnswerStream parses and only
 * returns a code. Entries add up over calls, and those read before a failure stay in the map.
 */
#include "answers.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "line.h"
#include "messages.h"

AnswerMap answerMap;

const char* FileNameKey(const char* path) {
    std::size_t len = std::strlen(path);
    // The test sees i before the decrement, so the body runs from len - 1 down to 1, and not at
    // all for an empty path.
    for (std::size_t i = len; i-- > 1;) {
        if (path[i] == '\\' || path[i] == '/') return path + i + 1;
    }
    return path;
}

int ReadAnswerStream(std::FILE* fp, const char* path) {
    char buf[kLineSize];
    long long lineNo = 0;
    int reported = 0;
    while (ReadLinePiece(buf, fp)) {
        ++lineNo;
        if (IsCommentLine(buf)) continue;
        CutLineEnd(buf);
        char* cursor = buf;
        const char* problem = NextField(&cursor);
        if (problem == nullptr) continue;
        const char* key = FileNameKey(problem);
        int answers = 0;
        const char* answer;
        // The count is tested first, so no field past the limit is consumed.
        while (answers < kMaxAnswerFields && (answer = NextField(&cursor)) != nullptr) {
            answerMap.emplace(key, answer);
            ++answers;
        }
        if (answers == 0) {
            // Later lines without answers stay silent so that a wrong file does not flood.
            if (reported < kNoAnswerReports) {
                std::fprintf(stderr, kFmtNoAnswer, lineNo);
                ++reported;
            }
        } else if (answers >= kTooManyAnswers) {
            std::fprintf(stderr, kFmtTooManyAnswers, lineNo);
            return kAnswersTooMany;
        }
    }
    // fgets leaves errno from the failed read; a directory, for one, opens but cannot be read.
    if (std::ferror(fp)) {
        PrintSystemError(path, errno);
        return -1;
    }
    if (reported > 0) std::fputc('\n', stderr);
    return 0;
}

int ReadAnswerFile(const char* path) {
    std::FILE* fp = std::fopen(path, "r");
    if (fp == nullptr) {
        PrintSystemError(path, errno);
        return -1;
    }
    int result = ReadAnswerStream(fp, path);
    std::fclose(fp);
    if (result == kAnswersTooMany) std::exit(1);
    return result;
}
