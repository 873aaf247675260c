// kazane -D2: the batch run with the iterative-deepening solver, end to end.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "run_program.h"

namespace {

// Runs kazane with -D2 on problems placed in a fresh temporary directory, then checks exit status,
// standard error, console text and the r.log it leaves there. CopyProblem supplies corpus inputs,
// and SplitLines and MaskTimes prepare the output for comparison. Console text can be matched to a
// stored file only after AfterBanner has dropped the first line and MaskTimes has replaced the
// changing figures.
const std::string CORPUS = std::string(KAZANE_TEST_DATA) + "/corpus/";

// A failed ASSERT returns from this helper alone; the calling test goes on without the file.
void CopyProblem(const std::string& corpusFile, const std::string& dir, const std::string& name) {
    std::string bytes = ReadFileBytes(CORPUS + corpusFile);
    ASSERT_FALSE(bytes.empty()) << corpusFile;
    WriteFileBytes(dir + "/" + name, bytes);
}

// Text after the last line end is dropped: "a\nb" gives just "a". A log whose final line is
// unterminated therefore comes out one short and fails the size checks.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// Seconds ("%.4lfs"), speeds ("%f knps"), log times and speeds ("\t%lf") and the processor
// masks change from run to run; everything else, node counts included, does not.
std::string MaskTimes(const std::string& out) {
    std::string masked;
    for (size_t i = 0; i < out.size();) {
        const std::string mask = "ProcessMask=";
        // The rest of the line is skipped, but its line end is left for the next pass to copy, so
        // the line count stays the same.
        if (out.compare(i, mask.size(), mask) == 0) {
            masked += "ProcessMask=#";
            i = out.find('\n', i);
            if (i == std::string::npos) break;
            continue;
        }
        if (isdigit((unsigned char)out[i]) && (i == 0 || !isdigit((unsigned char)out[i - 1]))) {
            size_t end = out.find_first_not_of("0123456789.", i);
            if (end == std::string::npos) end = out.size();
            const std::string number = out.substr(i, end - i);
            const size_t point = number.find('.');
            // The length from the point on includes the point: "0.1234" gives 6 - 1 = 5 and
            // "12.345678" gives 9 - 2 = 7. Integers have no point and "1.25" gives 3, so both stay
            // and are compared literally.
            if (point != std::string::npos &&
                (number.size() - point == 5 || number.size() - point == 7)) {
                masked += "#";
                i = end;
                continue;
            }
        }
        masked += out[i++];
    }
    return masked;
}

// The first line names the compiler version.
std::string AfterBanner(const std::string& out) {
    size_t newline = out.find('\n');
    return newline == std::string::npos ? out : out.substr(newline + 1);
}

}  // namespace

TEST(IterativeDeepeningRun, MateInThreeInFourOrientations) {
    std::string dir = MakeTempDirectory();
    CopyProblem("gts/gts-09300d8d51d8.mal", dir, "m3.mal");
    // One problem with -L 4 must yield four log lines with the same answer: moves are reported as
    // the file has them, not as the turned board would.
    ProgramResult run =
        RunProgram(KAZANE_PROGRAM, {"-D2", "-L", "4", "-o", "r.log", "m3.mal"}, dir);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(MaskTimes(AfterBanner(run.out)), ReadFileBytes(KAZANE_GOLDEN "/id_mate3_four.txt"));
    const std::vector<std::string> log = SplitLines(ReadFileBytes(dir + "/r.log"));
    ASSERT_EQ(log.size(), 4u);
    for (const std::string& line : log) {
        // The 17 bytes are the name (6), a tab and a ten-byte answer, in which each kanji takes
        // two bytes: 2 + 2 + 2 + 4.
        EXPECT_EQ(line.substr(0, 17), "m3.mal\t31歩成(32)") << line;
        // Masking comes before the cut, so a time of any length is one "#" and the offsets hold.
        EXPECT_EQ(MaskTimes(line).substr(17, 5), "\t#\t0\t") << line;
    }
}

TEST(IterativeDeepeningRun, NoMateAndTimeOut) {
    std::string dir = MakeTempDirectory();
    WriteFileBytes(dir + "/none.mal", KINGS_ONLY_DIAGRAM);
    // A long classic stops at the one-second budget after the iteration that ran out.
    CopyProblem("musou/001.mal", dir, "long.mal");
    ProgramResult run =
        RunProgram(KAZANE_PROGRAM, {"-D2", "-s", "1", "-o", "r.log", "none.mal", "long.mal"}, dir);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("[none.mal]\n3手で不詰\n不詰み\n思考時間："), std::string::npos);
    // The depth reached depends on the machine's speed, so the search starts just after the
    // number, which is then cut out of the line before it.
    const size_t cut = run.out.find(
        " 手までで打ち切り(1000 超えで打ち切り)\n768手以内に詰みがあるか不明\n思考時間：");
    ASSERT_NE(cut, std::string::npos) << run.out;
    // If the message is on the first line, rfind gives npos and adding 1 wraps to 0, the start of
    // the output.
    const size_t lineStart = run.out.rfind('\n', cut) + 1;
    const std::string depth = run.out.substr(lineStart, cut - lineStart);
    // An empty text would pass the digit check below and make std::stoi throw.
    ASSERT_FALSE(depth.empty());
    EXPECT_EQ(depth.find_first_not_of("0123456789"), std::string::npos) << depth;
    EXPECT_EQ(std::stoi(depth) % 2, 1) << depth;  // the depth limits are 3, 5, 7, ...
    const std::vector<std::string> log = SplitLines(ReadFileBytes(dir + "/r.log"));
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].substr(0, 20), "none.mal\t不詰み　　\t");
    EXPECT_EQ(log[1].substr(0, 20), "long.mal\t不明　　　\t");
    EXPECT_NE(run.out.find("\nsizeof(TsumeVal)    =24, sizeof(HashTbl)=25165824\n"),
              std::string::npos);
}
