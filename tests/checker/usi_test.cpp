// Answers in USI notation, alone or mixed with ten-byte move texts on one answer-file line.
#include "usi.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "answers.h"
#include "log_check.h"

namespace {

// A board move gives origin, target and a plus for promotion, with ranks as letters: 23角成(88) runs
// from 88 (8h) to 23 (2c), so 8h2c+. A drop has a piece letter and a star in place of the origin.
// Among the refused texts are a square digit of 0, ASCII padding and a king drop.
TEST(Usi, MoveTextsInUsiNotation) {
    const struct {
        const char* text;
        const char* usi;  // nullptr: no move text
    } cases[] = {
        {"76歩(77)　", "7g7f"},  {"23角成(88)", "8h2c+"}, {"55角打　　", "B*5e"},
        {"11飛打　　", "R*1a"},  {"99香打　　", "L*9i"},  {"12龍(19)　", "1i1b"},
        {"31歩成(32)", "3b3a+"}, {"不明　　　", nullptr}, {"不詰み　　", nullptr},
        {"76歩(77)", nullptr},   {"76歩(77)  ", nullptr}, {"05歩(77)　", nullptr},
        {"76歩(70)　", nullptr}, {"55玉打　　", nullptr}, {"55角打　 ", nullptr},
        {"7g7f", nullptr},
    };
    for (const auto& c : cases) {
        char usi[kUsiMoveSize] = "";
        EXPECT_EQ(MoveTextToUsi(c.text, usi), c.usi != nullptr) << c.text;
        if (c.usi != nullptr) {
            EXPECT_STREQ(usi, c.usi) << c.text;
        }
    }
}

TEST(Usi, WhatIsUsiNotation) {
    for (const char* usi : {"7g7f", "8h2b+", "P*5e", "R*1a", "1i9a"})
        EXPECT_TRUE(IsUsiMove(usi)) << usi;
    for (const char* text : {"", "7g7", "7g7f+ ", "7g7f=", "0a1b", "7j7f", "K*5e", "+*5e", "P*5j",
                             "p*5e", "P*5e+", "76歩(77)　"})
        EXPECT_FALSE(IsUsiMove(text)) << text;
}

class UsiAnswersTest : public testing::Test {
  protected:
    // Reset on both sides of a test, because logTotals lives outside the fixture and the totals
    // checked at the end must count this test's lines alone.
    void SetUp() override { ResetChecker(); }
    void TearDown() override { ResetChecker(); }

    void ReadAnswers(const std::string& text) {
        FILE* fp = tmpfile();
        ASSERT_NE(fp, nullptr);
        fputs(text.c_str(), fp);
        // Back to the start, or the reader would begin at the end of what was just written.
        rewind(fp);
        EXPECT_EQ(ReadAnswerStream(fp, "answers"), 0);
        fclose(fp);
    }
    int Score(const std::string& name, const std::string& answer) {
        // A log line of six tab-separated fields; only the name and the answer vary here. The
        // string is not const, so data() hands over a writable buffer.
        std::string line = name + "\t" + answer + "\t0.5\t0\t10\t1.0";
        testing::internal::CaptureStdout();
        const int result = ScoreLogLine(1, line.data());
        testing::internal::GetCapturedStdout();
        return result;
    }
};

TEST_F(UsiAnswersTest, UsiAndMoveTextsMixOnOneLine) {
    ReadAnswers(
        "p.sfen:3\t7g7f\t23角成(88)\tB*5e\n"
        "p.sfen:4\t8h2c+\n"
        "q.mal\t76歩(77)　\n");
    // The answer file lists p.sfen:3 without a directory, so the logged path has to match by its
    // last component.
    EXPECT_EQ(Score("dir/p.sfen:3", "76歩(77)　"), 1);
    EXPECT_EQ(Score("dir/p.sfen:3", "23角成(88)"), 1);
    EXPECT_EQ(Score("dir/p.sfen:3", "55角打　　"), 1);
    EXPECT_EQ(Score("dir/p.sfen:3", "55歩打　　"), 0);  // another piece dropped
    EXPECT_EQ(Score("dir/p.sfen:3", "75歩(76)　"), 0);
    EXPECT_EQ(Score("p.sfen:4", "23角成(88)"), 1);
    EXPECT_EQ(Score("p.sfen:4", "23角(88)　"), 0);  // not promoted
    EXPECT_EQ(Score("p.sfen:4", "不明　　　"), 0);
    // A logged USI move matches a listed move text; two move texts still need equal bytes.
    EXPECT_EQ(Score("q.mal", "7g7f"), 1);
    EXPECT_EQ(Score("q.mal", "76金(77)　"), 0);
    // Five of the calls above return 1. Of the five that return 0, 不明 is the one counted as
    // undecided.
    EXPECT_EQ(logTotals.correct, 5);
    EXPECT_EQ(logTotals.undecided, 1);
}

}  // namespace
