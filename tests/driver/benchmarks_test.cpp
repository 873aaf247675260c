// The benchmarks -M0/-M/-M1 and -B: their output byte for byte apart from the measured
// figures, the check cross-check, and the file errors of their common start.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "driver/benchmarks/bench_common.h"
#include "run_program.h"

namespace {

const std::string STARTUP_WITHOUT_FV =
    "x86 Edition\n"
    "sizeof(void*) = 8\n"
    "Error!.\n";

std::string AfterBanner(const std::string& out) {
    size_t newline = out.find('\n');
    return newline == std::string::npos ? out : out.substr(newline + 1);
}

std::string BaseName(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

// Runs kazane with option on a copy of a test data file, named by its base name, in a fresh
// directory without fv.bin.
ProgramResult RunBenchmark(const std::string& option, const std::string& dataFile) {
    std::string dir = MakeTempDirectory();
    std::string name = BaseName(dataFile);
    WriteFileBytes(dir + "/" + name, ReadFileBytes(KAZANE_TEST_DATA "/" + dataFile));
    return RunProgram(KAZANE_PROGRAM, {option, name}, dir);
}

// Replaces what depends on the machine and the moment (affinity masks, seconds, rates) by '#';
// everything else stays as printed.
std::string MaskMeasurements(const std::string& out) {
    static const std::regex masks("ProcessMask=\\d+, SystemMask=\\d+");
    static const std::regex seconds("((:teNum|EVAL)=-?\\d+, )\\d+\\.\\d+s\n");
    static const std::regex rate("(/sec = )\\d+\\.\\d+\n");
    static const std::regex perCall(" *\\d+\\.\\d+\\(us/");
    std::string s = std::regex_replace(out, masks, "ProcessMask=#, SystemMask=#");
    s = std::regex_replace(s, seconds, "$1#s\n");
    s = std::regex_replace(s, rate, "$1#\n");
    return std::regex_replace(s, perCall, "#(us/");
}

// The count printed after `label` ("MakeChecks():teNum=" ...), or -1.
int CountAfter(const std::string& out, const std::string& label) {
    size_t at = out.find(label);
    return at == std::string::npos ? -1 : atoi(out.c_str() + at + label.size());
}

struct GoldenCase {
    const char* option;
    const char* dataFile;
    const char* golden;
    // Legal moves (-M0) or checks (-M1) of the side to move from the independent rules
    // library; -1 where it has no figure.
    int refereeCount;
};

}  // namespace

TEST(Benchmarks, OutputMatchesGoldenApartFromMeasurements) {
    const GoldenCase cases[] = {
        {"-M1", "referee/mal/matsuri.mal", "bench_m1_matsuri.txt", -1},
        {"-M1", "referee/mal/maxmoves.mal", "bench_m1_maxmoves.txt", 40},
        {"-M1", "referee/mal/023.mal", "bench_m1_mated.txt", 0},
        {"-M1", "corpus/musou/064.mal", "bench_m1_musou_064.txt", -1},
        {"-M1", "corpus/ya5m_mate05/0025.mal", "bench_m1_ya5m_mate05_0025.txt", -1},
        {"-M0", "referee/mal/matsuri.mal", "bench_m0_matsuri.txt", 207},
        {"-M0", "referee/mal/initial.mal", "bench_m0_initial.txt", 30},
        {"-M0", "referee/mal/023.mal", "bench_m0_mated.txt", 0},
        {"-M0", "corpus/musou/064.mal", "bench_m0_musou_064.txt", -1},
        // Without fv.bin the evaluation is the material from the side's view.
        {"-B", "referee/mal/matsuri.mal", "bench_b_matsuri.txt", -1},
        {"-B", "corpus/musou/064.mal", "bench_b_musou_064.txt", -1},
    };
    for (const GoldenCase& c : cases) {
        std::string label = std::string(c.option) + " " + c.dataFile;
        ProgramResult run = RunBenchmark(c.option, c.dataFile);
        EXPECT_EQ(run.status, 1) << label;
        EXPECT_EQ(run.err, "") << label;
        std::string out = AfterBanner(run.out);
        EXPECT_EQ(MaskMeasurements(out), ReadFileBytes(KAZANE_GOLDEN "/" + std::string(c.golden)))
            << label;
        if (c.refereeCount < 0) continue;
        const bool checks = std::string(c.option) == "-M1";
        EXPECT_EQ(CountAfter(out, checks ? "MakeChecks:teNum=" : "GenMoves:teNum="), c.refereeCount)
            << label;
    }
}

TEST(Benchmarks, ThirtyMovesOnOneLine) {
    ProgramResult run = RunBenchmark("-M0", "referee/mal/initial.mal");
    std::string out = run.out;
    size_t line = out.find("(us/手)\n");
    ASSERT_NE(line, std::string::npos);
    size_t start = line + std::string("(us/手)\n").size();
    size_t end = out.find('\n', start);
    EXPECT_EQ(end - start, 300u);  // thirty ten-byte move texts
    EXPECT_EQ(out.substr(start, 10), "68玉(59)　");
}

// Without moves the per-move figures would divide by zero; they are printed as 0.
TEST(Benchmarks, NoMovesGiveZeroRates) {
    for (const char* option : {"-M0", "-M1"}) {
        ProgramResult run = RunBenchmark(option, "referee/mal/023.mal");
        EXPECT_NE(run.out.find("moves/sec = 0.000000\n\nteNum=0, "), std::string::npos) << option;
        EXPECT_NE(run.out.find(",    0.00(us/手)\n"), std::string::npos) << option;
    }
}

TEST(Benchmarks, EveryOtherMFormIsTheLegalMoveBenchmark) {
    std::string expected = ReadFileBytes(KAZANE_GOLDEN "/bench_m0_mated.txt");
    for (const char* option : {"-M", "-M2", "-Mx"}) {
        ProgramResult run = RunBenchmark(option, "referee/mal/023.mal");
        EXPECT_EQ(run.status, 1) << option;
        EXPECT_EQ(MaskMeasurements(AfterBanner(run.out)), expected) << option;
    }
}

// Without a defending king no generator finds a check, so the cross-check passes and the
// benchmark runs.
TEST(Benchmarks, CheckBenchmarkWithoutDefendingKing) {
    ProgramResult run = RunBenchmark("-M1", "referee/mal/081.mal");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "");
    std::string out = AfterBanner(run.out);
    EXPECT_NE(out.find("MakeChecks_old2():teNum2=0\n"), std::string::npos);
}

TEST(Benchmarks, MatchingIgnoresOrderAndCountsEachReferenceMoveOnce) {
    const Te a(0x52, 0x53, 0, 5, 0), b(0x52, 0x02, 0, 5, 0), c(0x43, 0x34, 1, 6, 0);
    // Identity is the low 22 bits: the unpromote bit and higher bits do not matter.
    const Te aFlagged(a.value | TE_UNPROMOTE_BIT);
    bool found[3];

    const Te checks[3] = {a, b, c}, reordered[3] = {c, aFlagged, b};
    EXPECT_EQ(MatchChecks(checks, 3, reordered, 3, found), 3);

    const Te missing[3] = {a, c, Te(0x52, 0x63, 0, 5, 0)};
    EXPECT_EQ(MatchChecks(checks, 3, missing, 3, found), 2);
    EXPECT_TRUE(found[0]);
    EXPECT_FALSE(found[1]);
    EXPECT_TRUE(found[2]);

    // A duplicate must not stand in for the move it displaced.
    const Te duplicated[3] = {a, a, c};
    EXPECT_EQ(MatchChecks(duplicated, 3, checks, 3, found), 2);
    EXPECT_FALSE(found[1]);
}

TEST(Benchmarks, FileErrorsOfTheCommonStart) {
    for (const char* option : {"-M0", "-M1", "-B"}) {
        std::string dir = MakeTempDirectory();
        ProgramResult missing = RunProgram(KAZANE_PROGRAM, {option, "nosuch.mal"}, dir);
        EXPECT_EQ(missing.status, 1) << option;
        EXPECT_EQ(missing.err, "nosuch.mal: No such file or directory\n") << option;
        EXPECT_EQ(AfterBanner(missing.out), STARTUP_WITHOUT_FV) << option;

        WriteFileBytes(dir + "/bad.mal", "not a problem\n");
        ProgramResult rejected = RunProgram(KAZANE_PROGRAM, {option, "bad.mal"}, dir);
        EXPECT_EQ(rejected.status, 1) << option;
        EXPECT_EQ(rejected.err,
                  "bad.mal: no hand line with 持駒： before the board: the file ends at line 1\n")
            << option;
        EXPECT_EQ(AfterBanner(rejected.out), STARTUP_WITHOUT_FV + "読込み失敗！[bad.mal]\n")
            << option;
    }
}
