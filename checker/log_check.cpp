/*
 * Scores a result log line by line against answerMap, which must be filled first. CheckLogFile
 * opens the log and CheckLogStream feeds its lines to ScoreLogLine, which splits a line, looks up
 * the problem, prints a row and adds to the shared logTotals. PrintLogSummary reads those totals
 * once the whole stream has been read. The stream and line scorers return codes; only CheckLogFile
 * and CheckLogLine turn an unknown problem into an exit. Totals build up over calls until
 * ResetChecker clears them.
 */
#include "log_check.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "answers.h"
#include "line.h"
#include "messages.h"
#include "usi.h"

LogTotals logTotals;

namespace {

bool StartsWithDigit(const char* field) {
    return field[0] >= '0' && field[0] <= '9';
}

// Reads the leading digits of field as a node count. kazane logs 32-bit unsigned counters, so
// a longer number is held at the largest such value rather than wrapped.
std::uint32_t ParseCount(const char* field) {
    std::uint64_t value = 0;
    for (const char* p = field; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + static_cast<std::uint64_t>(*p - '0');
        // Tested after every digit, so value is at most UINT32_MAX before the next multiplication
        // and the 64-bit sum cannot overflow.
        if (value > UINT32_MAX) return UINT32_MAX;
    }
    return static_cast<std::uint32_t>(value);
}

// Returns the next field, or nullptr after printing message (unless null) with lineNo.
char* TakeField(char** cursor, const char* message, long long lineNo) {
    char* field = NextField(cursor);
    if (field == nullptr && message != nullptr) std::fprintf(stderr, message, lineNo);
    return field;
}

}  // namespace

int ScoreLogLine(long long lineNo, char* line) {
    char* cursor = line;
    // A null message keeps a line without any field silent here.
    const char* problem = TakeField(&cursor, nullptr, lineNo);
    if (problem == nullptr) return -1;
    // All six fields are checked before anything is counted or printed to stdout, so a malformed
    // line leaves logTotals as it was.
    const char* answerField = TakeField(&cursor, kFmtNoLogAnswer, lineNo);
    if (answerField == nullptr) return -1;
    const char* timeField = TakeField(&cursor, kFmtNoTime, lineNo);
    if (timeField == nullptr) return -1;
    const char* nodeField = TakeField(&cursor, kFmtNoNodes, lineNo);
    if (nodeField == nullptr) return -1;
    if (!StartsWithDigit(nodeField)) {
        std::fprintf(stderr, kFmtNodesNotNumber, lineNo);
        return -1;
    }
    const char* mateField = TakeField(&cursor, kFmtNoMateNodes, lineNo);
    if (mateField == nullptr) return -1;
    if (!StartsWithDigit(mateField)) {
        std::fprintf(stderr, kFmtMateNotNumber, lineNo);
        return -1;
    }
    const char* knpsField = TakeField(&cursor, kFmtNoKnps, lineNo);
    if (knpsField == nullptr) return -1;

    // A line handed in directly may be longer than a file's line piece; the copies bound it.
    char key[kLineSize];
    char answer[kLineSize];
    // The key is cut the same way as in the answer file, so the two files may give different
    // directories for one problem.
    CopyField(key, sizeof key, FileNameKey(problem));
    CopyField(answer, sizeof answer, answerField);

    auto range = answerMap.equal_range(std::string_view(key));
    // An empty range means the problem is unknown, which is kept apart from a wrong answer and is
    // not counted.
    if (range.first == range.second) {
        std::fprintf(stderr, kFmtUnknownProblem, lineNo, key);
        std::fputs(kMsgUpdateAnswerFile, stderr);
        return kLogUnknownProblem;
    }
    const std::string_view given(answer);
    bool correct = false;
    for (auto it = range.first; it != range.second; ++it) {
        // Equal bytes are tried first, as SameUsiMove only matches a USI text with a move text.
        // One match among the entries is enough.
        if (it->second == given || SameUsiMove(answer, it->second.c_str())) {
            correct = true;
            break;
        }
    }
    // A prefix test: text after the undecided word does not matter. The length check keeps memcmp
    // within the copied answer.
    const bool undecided = given.size() >= kTextUndecidedLen &&
                           std::memcmp(answer, kTextUndecided, kTextUndecidedLen) == 0;
    // strtod gives 0 for a field that does not start with a number, so time and knps need no digit
    // check.
    const double seconds = std::strtod(timeField, nullptr);
    const std::uint32_t nodes = ParseCount(nodeField);
    const std::uint32_t mateNodes = ParseCount(mateField);
    const double knps = std::strtod(knpsField, nullptr);

    ++logTotals.total;
    if (undecided) ++logTotals.undecided;
    if (correct) ++logTotals.correct;
    std::printf(kFmtKeyColumn, key);
    std::fputs(correct ? kMarkCorrect : kMarkWrong, stdout);
    std::printf(kFmtLogLine, answer, seconds, nodes, mateNodes, knps);
    logTotals.timeSum += seconds;
    logTotals.nodeSum += nodes;
    logTotals.mateNodeSum += mateNodes;
    return correct ? 1 : 0;
}

int CheckLogLine(long long lineNo, char* line) {
    int result = ScoreLogLine(lineNo, line);
    if (result == kLogUnknownProblem) std::exit(1);
    return result;
}

int CheckLogStream(std::FILE* fp, const char* path) {
    char buf[kLineSize];
    long long lineNo = 0;
    while (ReadLinePiece(buf, fp)) {
        ++lineNo;
        if (IsCommentLine(buf)) continue;
        CutLineEnd(buf);
        int result = ScoreLogLine(lineNo, buf);
        // Ends the run at once, without a summary; CheckLogFile still closes the file before it
        // exits.
        if (result == kLogUnknownProblem) return result;
        // Only -1 is left here. This line follows the more specific message, and is the sole
        // report for a line with no fields.
        if (result < 0) std::fprintf(stderr, kFmtMalformedLine, lineNo);
    }
    // A log that cannot be read to its end is treated as unreadable: partial totals would
    // look like a complete score.
    if (std::ferror(fp)) {
        PrintSystemError(path, errno);
        return -1;
    }
    PrintLogSummary();
    return 0;
}

int CheckLogFile(const char* path) {
    std::FILE* fp = std::fopen(path, "r");
    if (fp == nullptr) {
        PrintSystemError(path, errno);
        return -1;
    }
    int result = CheckLogStream(fp, path);
    std::fclose(fp);
    if (result == kLogUnknownProblem) std::exit(1);
    return result;
}

void PrintLogSummary() {
    const LogTotals& t = logTotals;
    // Returning here also keeps the hit rate below from dividing by zero.
    if (t.total == 0) {
        std::fputs(kMsgNoResults, stdout);
        return;
    }
    std::printf(kFmtCorrectCount, t.correct);
    std::printf(kFmtWrongCount, t.total - t.undecided - t.correct);
    std::printf(kFmtUndecidedCount, t.undecided);
    std::printf(kFmtHitRate, static_cast<double>(t.correct) / static_cast<double>(t.total) * 100.0);
    std::printf(kFmtTotalTime, t.timeSum);
    if (t.timeSum > 0) {
        // Both node kinds count towards speed: 2,000,000 and 1,000,000 nodes in 2 seconds give
        // 3,000,000 / 2 * 0.001 = 1500 knps.
        const double nodes = static_cast<double>(t.nodeSum + t.mateNodeSum);
        std::printf(kFmtKnps, nodes / t.timeSum * 0.001);
    } else {
        std::fputs(kMsgInfiniteKnps, stdout);
    }
}

void ResetChecker() {
    // Both globals go together: answers left over would still be accepted in the next run.
    answerMap.clear();
    logTotals = LogTotals{};
}
