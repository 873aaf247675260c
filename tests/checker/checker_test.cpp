// In-process checks of the pieces the program's output cannot show on its own.
#include <gtest/gtest.h>

#include <string>

#include "answers.h"
#include "line.h"
#include "log_check.h"

namespace {

TEST(FileNameKey, LastComponentScannedDownToTheSecondByte) {
    struct Case {
        const char* path;
        const char* key;
    };
    const Case cases[] = {
        {"p001.mal", "p001.mal"},
        {"dir/p001.mal", "p001.mal"},
        {"C:\\other\\p001.mal", "p001.mal"},
        {"a/b\\c.mal", "c.mal"},
        {"/p001.mal", "/p001.mal"},
        {"\\p001.mal", "\\p001.mal"},
        {"//p001.mal", "p001.mal"},
        {"dir/", ""},
        {"/", "/"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_STREQ(FileNameKey(c.path), c.key) << c.path;
}

TEST(CutLineEnd, EndsAtTheFirstLineFeedOrCarriageReturn) {
    struct Case {
        const char* line;
        const char* cut;
    };
    const Case cases[] = {
        {"abc\n", "abc"}, {"abc\r\n", "abc"}, {"a\rb\n", "a"}, {"\n", ""}, {"abc", "abc"},
    };
    for (const Case& c : cases) {
        std::string text = c.line;
        CutLineEnd(text.data());
        EXPECT_STREQ(text.c_str(), c.cut) << c.line;
    }
}

class CheckLogLineTest : public testing::Test {
  protected:
    void SetUp() override { ResetChecker(); }
    void TearDown() override { ResetChecker(); }
};

// A line handed over directly can be longer than a file's line piece: the key and the answer
// are cut to the 511 bytes their buffers hold, and are looked up and printed as cut.
TEST_F(CheckLogLineTest, LongFieldsAreCutToTheirBuffers) {
    const std::string key(kLineSize - 1, 'k');
    const std::string answer(kLineSize - 1, 'a');
    answerMap.emplace(key, answer);
    std::string line =
        "dir/" + std::string(2000, 'k') + "\t" + std::string(3000, 'a') + "\t0.5\t0\t10\t1.0";

    testing::internal::CaptureStdout();
    const int result = CheckLogLine(7, line.data());
    const std::string out = testing::internal::GetCapturedStdout();

    EXPECT_EQ(result, 1);
    EXPECT_EQ(out, key + "\t\x81\x9b\t" + answer + "\t0.500000\t0\t10\t1.000000\n");
    EXPECT_EQ(logTotals.total, 1);
    EXPECT_EQ(logTotals.correct, 1);
}

// kazane's counters are 32-bit unsigned: counts above 2^31 add up as such, larger numbers are
// held at the largest counter value.
TEST_F(CheckLogLineTest, NodeCountsAreUnsigned32Bit) {
    answerMap.emplace("p.mal", "x");
    std::string line = "p.mal\tx\t1.0\t3000000000\t99999999999\t1.0";
    testing::internal::CaptureStdout();
    EXPECT_EQ(CheckLogLine(1, line.data()), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "p.mal\t\x81\x9b\tx\t1.000000\t3000000000\t4294967295\t1.000000\n");
    EXPECT_EQ(logTotals.nodeSum, 3000000000u);
    EXPECT_EQ(logTotals.mateNodeSum, 4294967295u);
}

TEST_F(CheckLogLineTest, UnknownProblemEndsTheProcess) {
    answerMap.emplace("p.mal", "x");
    std::string line = "q.mal\tx\t1.0\t0\t0\t1.0";
    EXPECT_EXIT(CheckLogLine(3, line.data()), testing::ExitedWithCode(1), "Error:3:q\\.mal ");
}

}  // namespace
