// Output that cannot be written: a full device for the console, a file-size limit for the
// result log. Both programs say so on standard error and end with status 1; what was written
// before stays.
#include <gtest/gtest.h>
#include <sched.h>

#include <string>
#include <vector>

#include "run_program.h"

namespace {

const std::string CORPUS = std::string(KAZANE_TEST_DATA) + "/corpus/";
const std::string CONSOLE_FULL =
    "kazane: writing standard output failed: No space left on device\n";

std::string NewDirectoryWithMates() {
    std::string dir = MakeTempDirectory();
    WriteFileBytes(dir + "/m1.mal", ReadFileBytes(CORPUS + "nshogi_mate01/0001.mal"));
    WriteFileBytes(dir + "/m3.mal", ReadFileBytes(CORPUS + "gts/gts-09300d8d51d8.mal"));
    return dir;
}

int AllowedProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0) return 1;
    return CPU_COUNT(&set);
}

}  // namespace

TEST(WriteErrors, KazaneConsoleOnAFullDevice) {
    const struct {
        std::vector<std::string> args;
        size_t minLines, maxLines;  // of the result log
    } runs[] = {
        {{}, 0, 0},                         // the initial position: all of it waits in the buffer
        {{"-o", "r.log", "m1.mal"}, 1, 1},  // fails at the close; the log is complete
        // The report fills the buffer during the third problem: the run ends there.
        {{"-o", "r.log", "m3.mal", "m1.mal", "m3.mal", "m1.mal"}, 1, 3},
        // The same with workers, whose text the parent writes.
        {{"-j", "2", "-o", "r.log", "m3.mal", "m1.mal", "m3.mal", "m1.mal"}, 1, 3},
        {{"-M1", "m1.mal"}, 0, 0},  // a benchmark, status 1 either way
        // The UTF-8 console fails as the plain one (its buffer may hold a problem more); the
        // workers' text passed on to it too, at the close.
        {{"-u", "-o", "r.log", "m3.mal", "m1.mal", "m3.mal", "m1.mal"}, 1, 4},
        {{"-u", "-j", "2", "-o", "r.log", "m3.mal", "m1.mal", "m3.mal", "m1.mal"}, 4, 4},
    };
    for (const auto& r : runs) {
        if (!r.args.empty() && r.args[0] == "-j" && AllowedProcessors() < 2) continue;
        const std::string label = r.args.empty() ? "(none)" : r.args[0] + " " + r.args.back();
        std::string dir = NewDirectoryWithMates();
        RunSettings full;
        full.standardOutput = "/dev/full";
        ProgramResult run = RunProgram(KAZANE_PROGRAM, r.args, dir, full);
        EXPECT_EQ(run.status, 1) << label;
        EXPECT_EQ(run.err, CONSOLE_FULL) << label;
        const std::string log = ReadFileBytes(dir + "/r.log");
        size_t lines = 0;
        for (char c : log) lines += c == '\n';
        EXPECT_GE(lines, r.minLines) << label;
        EXPECT_LE(lines, r.maxLines) << label;
        if (!log.empty()) {
            EXPECT_EQ(log.back(), '\n') << label;
        }
    }
}

TEST(WriteErrors, ResultLogOverAFileSizeLimitStopsTheRun) {
    std::string dir = NewDirectoryWithMates();
    RunSettings limited;
    limited.standardOutput = "/dev/null";
    limited.fileSizeLimit = 80;  // one log line fits, two do not
    ProgramResult run =
        RunProgram(KAZANE_PROGRAM, {"-o", "r.log", "m1.mal", "m1.mal", "m3.mal"}, dir, limited);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "kazane: writing the result log failed: File too large\n");
    const std::string log = ReadFileBytes(dir + "/r.log");
    const size_t end = log.find('\n');
    ASSERT_NE(end, std::string::npos);  // the first line stays whole
    EXPECT_EQ(log.substr(0, 7), "m1.mal\t");
    EXPECT_EQ(log.size(), end + 1) << "the part of the second line written is cut off";
}

// A longer batch, in one process and with workers, the limit falling inside a line: the run ends
// at once with the log cut back to its last whole line, which verdo reads to the end.
TEST(WriteErrors, FullLogKeepsWholeLinesWithAndWithoutWorkers) {
    std::string dir = NewDirectoryWithMates();
    std::string list;
    for (int i = 0; i < 60; ++i) list += "m1.mal\n";
    WriteFileBytes(dir + "/l.lst", list);
    WriteFileBytes(dir + "/answers.txt", "m1.mal\t82角打　　\n");
    const int processors = AllowedProcessors();
    for (const char* jobs : {"1", "2"}) {
        if (std::string(jobs) == "2" && processors < 2) continue;
        const std::string log = std::string("r") + jobs + ".log";
        RunSettings limited;
        limited.standardOutput = "/dev/null";
        // Each problem's console text (below 1,000 bytes from a list) still fits the workers'
        // own files; the log of 60 lines does not.
        limited.fileSizeLimit = 1500;
        ProgramResult run =
            RunProgram(KAZANE_PROGRAM, {"-j", jobs, "-o", log, "@l.lst"}, dir, limited);
        EXPECT_EQ(run.status, 1) << jobs;
        EXPECT_EQ(run.err, "kazane: writing the result log failed: File too large\n") << jobs;
        const std::string bytes = ReadFileBytes(dir + "/" + log);
        ASSERT_FALSE(bytes.empty()) << jobs;
        EXPECT_EQ(bytes.back(), '\n') << jobs;
        const std::vector<std::string> lines = Lines(bytes);
        EXPECT_LT(lines.size(), 60u) << jobs;
        for (const std::string& line : lines) EXPECT_EQ(line.substr(0, 7), "m1.mal\t") << jobs;
        ProgramResult score = RunProgram(KAZANE_VERDO, {"answers.txt", log}, dir);
        EXPECT_EQ(score.status, 0) << jobs;
        EXPECT_EQ(score.err, "") << jobs;
        EXPECT_NE(score.out.find("正解数：" + std::to_string(lines.size()) + "\n間違い：0\n"),
                  std::string::npos)
            << jobs;
    }
}

TEST(WriteErrors, VerdoReportOnAFullDevice) {
    std::string dir = MakeTempDirectory();
    WriteFileBytes(dir + "/answers.txt", "p.mal\t11歩(12)　\n");
    WriteFileBytes(dir + "/r.log", "p.mal\t11歩(12)　\t0.5\t0\t7\t0.014\n");
    RunSettings full;
    full.standardOutput = "/dev/full";
    ProgramResult run = RunProgram(KAZANE_VERDO, {"answers.txt", "r.log"}, dir, full);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "verdo: writing standard output failed: No space left on device\n");
    ProgramResult console = RunProgram(KAZANE_VERDO, {"answers.txt", "r.log"}, dir);
    EXPECT_EQ(console.status, 0);  // the same run with a console that takes it
    EXPECT_EQ(console.err, "");
}
