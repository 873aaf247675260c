// kazane's start-up: the lines it prints, fv.bin loading, the options and their errors.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "board/shogi.h"
#include "driver/options.h"
#include "driver/startup.h"
#include "run_program.h"

namespace {

// The first line names the compiler version, so golden comparisons start after it.
std::string AfterBanner(const std::string& out) {
    size_t newline = out.find('\n');
    // Output without a newline comes back whole, so a comparison then shows all that was printed.
    return newline == std::string::npos ? out : out.substr(newline + 1);
}

ProgramResult Kazane(const std::vector<std::string>& args, const std::string& directory) {
    return RunProgram(KAZANE_PROGRAM, args, directory);
}

// What a run in a fresh directory prints after its first line. With no fv.bin there, the "Loading
// fv.bin." line is absent and only the error appears.
const std::string STARTUP_WITHOUT_FV =
    "x86 Edition\n"
    "sizeof(void*) = 8\n"
    "Error!.\n";

}  // namespace

TEST(Startup, NoArgumentsShowsTheInitialPosition) {
    std::string dir = MakeTempDirectory();
    ProgramResult run = Kazane({}, dir);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.substr(0, 7), "kazane ");
    // Everything after the first line is compared, so a start-up line added or changed fails here
    // too.
    EXPECT_EQ(AfterBanner(run.out), ReadFileBytes(KAZANE_GOLDEN "/initial_position.txt"));
}

TEST(Startup, ShortFvBinIsReportedAndStartUpGoesOn) {
    std::string dir = MakeTempDirectory();
    // Ten bytes are enough for the file to be opened and loading to begin, but not to complete it.
    WriteFileBytes(dir + "/fv.bin", std::string(10, '\x01'));
    ProgramResult run = Kazane({}, dir);
    EXPECT_EQ(run.status, 0);
    std::string rest = AfterBanner(run.out);
    // Ends with the start of the board's heading, which shows that the run went past the failed
    // load to the position. The rest of the board is not compared.
    const std::string expected = "x86 Edition\nsizeof(void*) = 8\nLoading fv.bin.\nError!.\n  9 8";
    EXPECT_EQ(rest.substr(0, expected.size()), expected);
}

// Calls the function inside the test process, not in a child, so it depends on state shared with
// other tests: the output is expected only if nothing in this process has filled the tables
// before.
TEST(Startup, InitTablesRunsOnce) {
    std::string dir = MakeTempDirectory();
    WriteFileBytes(dir + "/fv.bin", std::string(4, '\x01'));
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
    // fv.bin is looked for in the current directory, so the test moves there and goes back before
    // its checks on the result. Otherwise later tests would start in the temporary directory.
    ASSERT_EQ(chdir(dir.c_str()), 0);
    testing::internal::CaptureStdout();
    InitTables();
    InitTables();
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(chdir(previous), 0);
    // Two calls but one pair of lines: the second call neither loads nor reports again.
    EXPECT_EQ(out, "Loading fv.bin.\nError!.\n");
    EXPECT_EQ(PieceKey[1][0x11], 8748534153485358512ULL);  // filled once, from the first draw
}

TEST(Startup, UsageAndUnimplementedGoToStandardError) {
    std::string dir = MakeTempDirectory();
    // The original usage text byte for byte, then the options added since.
    std::string usage = ReadFileBytes(KAZANE_GOLDEN "/usage.txt") +
                        ReadFileBytes(KAZANE_GOLDEN "/usage_more.txt");
    // The cases cover unknown options, a lone dash, options at the end of the line with their
    // value missing, an empty value for -p, and text attached to options such as -F and -V that
    // stand alone. In "-L3 -h p.mal" neither the good option before nor the problem after keeps -h
    // from ending the run.
    for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
             {"-h"}, {"-x"}, {"-"}, {"-o"}, {"-B"}, {"-M1"}, {"-L"}, {"-s"}, {"-L3", "-h", "p.mal"},
             {"-p"}, {"-p", ""}, {"-Fx"}, {"-V1"}, {"-u1"}, {"-qx"}}) {
        ProgramResult run = Kazane(args, dir);
        EXPECT_EQ(run.status, 1) << args[0];
        EXPECT_EQ(run.err, usage) << args[0];
        // The start-up lines still come out on standard output, since options are judged after
        // them.
        EXPECT_EQ(AfterBanner(run.out), STARTUP_WITHOUT_FV) << args[0];
    }
    // -t is recognised but has a message of its own in place of the usage text.
    ProgramResult t = Kazane({"-t"}, dir);
    EXPECT_EQ(t.status, 1);
    EXPECT_EQ(t.err, "未実装\n");
}

TEST(Startup, ExistingResultLogIsRefusedAndLeftAlone) {
    std::string dir = MakeTempDirectory();
    WriteFileBytes(dir + "/old.log", "keep me\n");
    // It is refused at its -o, before the options after it are read.
    for (const char* next : {"p.mal", "-h"}) {
        ProgramResult run = Kazane({"-o", "old.log", next}, dir);
        EXPECT_EQ(run.status, 1) << next;
        // With -h as the next argument, an empty standard error proves that the usage text was
        // never reached.
        EXPECT_EQ(run.err, "") << next;
        // This refusal goes to standard output, unlike the usage text and system errors.
        EXPECT_EQ(AfterBanner(run.out), STARTUP_WITHOUT_FV + "Error:Exist file 'old.log'.\n");
        EXPECT_EQ(ReadFileBytes(dir + "/old.log"), "keep me\n");
    }
}

TEST(Startup, ResultLogIsCreatedOnlyWhenEveryOptionIsGood) {
    const std::string usage = ReadFileBytes(KAZANE_GOLDEN "/usage.txt") +
                              ReadFileBytes(KAZANE_GOLDEN "/usage_more.txt");
    // In each case the first -o is good and the fault comes after it, so a log created as soon as
    // its option is read would be left behind. Every args has at least three entries, which the
    // labels below rely on.
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"-o", "a.log", "-o", "b.log", "p.mal"}, usage},  // a second -o is refused
        {{"-o", "a.log", "-o", "a.log", "p.mal"}, usage},
        {{"-o", "a.log", "-h", "p.mal"}, usage},
        {{"-o", "a.log", "-L"}, usage},
        {{"-o", "a.log", "-t", "p.mal"}, "未実装\n"},
    };
    for (const auto& c : cases) {
        // A new directory for each case, so a log left by one cannot affect the next.
        std::string dir = MakeTempDirectory();
        ProgramResult run = Kazane(c.args, dir);
        EXPECT_EQ(run.status, 1) << c.args[2];
        EXPECT_EQ(run.err, c.err) << c.args[2];
        EXPECT_NE(access((dir + "/a.log").c_str(), F_OK), 0) << c.args[2];
        EXPECT_NE(access((dir + "/b.log").c_str(), F_OK), 0) << c.args[2];
    }
}

// Every check that can refuse a run comes before the result log is created: the same command,
// mended, can then be run again without "Error:Exist file".
TEST(Startup, RefusedRunsCreateNoResultLog) {
    const std::string problem = std::string(KAZANE_TEST_DATA) + "/corpus/nshogi_mate01/0001.mal";
    // One more than the configured processors, so the request is too high on whatever machine runs
    // the test.
    const std::string tooMany = std::to_string(sysconf(_SC_NPROCESSORS_CONF) + 1);
    const struct {
        std::vector<std::string> args;
        std::string err;  // its start
    } cases[] = {
        {{"-j", tooMany, problem}, "kazane: -j " + tooMany + ": this process may use only "},
        {{"-j", "1000000", problem}, "kazane: -j 1000000 needs "},  // a million tables
        {{"-D6", "-H", "100000000", problem}, "kazane: -H 100000000: this machine cannot give "},
        {{"-D6", "-H", "16", "-p", "plain", problem}, "kazane: -p plain: Not a directory\n"},
        {{"@missing.lst"}, "@missing.lst: No such file or directory\n"},
    };
    for (const auto& c : cases) {
        std::string dir = MakeTempDirectory();
        // A regular file under the name that one case gives to -p, which makes its use as a folder
        // fail.
        WriteFileBytes(dir + "/plain", "a file, no folder");
        // The log option goes first, so it has been accepted by the time the later check refuses
        // the run.
        std::vector<std::string> args = {"-o", "r.log"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ProgramResult run = Kazane(args, dir);
        EXPECT_EQ(run.status, 1) << c.err;
        // Only the start is compared, because some messages go on with figures that depend on the
        // machine.
        EXPECT_EQ(run.err.substr(0, c.err.size()), c.err);
        EXPECT_NE(access((dir + "/r.log").c_str(), F_OK), 0) << c.err;
        // This text begins the line printed when a problem is loaded, so its absence shows that
        // the run stopped before the first one.
        EXPECT_EQ(run.out.find("読込み"), std::string::npos) << c.err;
    }
}

// -p, -V, -F, -H and -f change only -D6 (-f only with -p): without it they are named on
// standard error and the run goes on as it would without them.
TEST(Startup, HardSolverOptionsWithoutItAreNamedAndIgnored) {
    const std::string problem = std::string(KAZANE_TEST_DATA) + "/corpus/nshogi_mate01/0001.mal";
    // Expected messages are compared whole. In the case with -f twice, it is named once, ahead of
    // -p. With -D6 but no -p, only -f is ignored and -H is accepted silently.
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"-p", "rec"}, "kazane: -p needs -D6; it is ignored\n"},
        {{"-V"}, "kazane: -V needs -D6; it is ignored\n"},
        {{"-F"}, "kazane: -F needs -D6; it is ignored\n"},
        {{"-H", "16", "-D2"}, "kazane: -H needs -D6; it is ignored\n"},
        {{"-f", "-p", "rec", "-f"},
         "kazane: -f needs -D6; it is ignored\nkazane: -p needs -D6; it is ignored\n"},
        {{"-D6", "-H", "16", "-f"}, "kazane: -f needs -p; it is ignored\n"},
        {{"-p", "rec", "-D6", "-H", "16"}, ""},  // -D6 may come after them
    };
    for (const auto& c : cases) {
        std::string dir = MakeTempDirectory();
        std::vector<std::string> args = c.args;
        args.push_back(problem);
        ProgramResult run = Kazane(args, dir);
        EXPECT_EQ(run.status, 0) << c.err;
        EXPECT_EQ(run.err, c.err);
        EXPECT_NE(run.out.find("読込み成功！"), std::string::npos) << c.err;
        // No record folder for a solver that writes none.
        EXPECT_EQ(access((dir + "/rec").c_str(), F_OK) == 0, c.err.empty()) << c.err;
    }
}

TEST(Startup, UncreatableResultLogStopsTheRun) {
    std::string dir = MakeTempDirectory();
    ProgramResult run = Kazane({"-o", "no/such/dir.log", "p.mal"}, dir);
    EXPECT_EQ(run.status, 1);
    // The system's reason follows the path on standard error, whereas a log that already exists is
    // reported on standard output.
    EXPECT_EQ(run.err, "no/such/dir.log: No such file or directory\n");
}

namespace {

// One command line and what parsing it must leave behind. firstArgument counts only for batch
// commands and is 0 as a filler elsewhere; a null file means that it is not checked.
struct OptionCase {
    std::vector<std::string> args;
    CommandKind kind;
    int selector, orientations, seconds;
    int firstArgument;  // index in args + 1 (argv[0] is the program)
    const char* file;
};

// Parsing writes its results to global variables, so they are first set to 4, 1 and 10. A case
// that expects these values shows that the option left them alone.
Command Parse(const std::vector<std::string>& args) {
    solverSelector = 4;
    orientationCount = 1;
    timeBudgetSeconds = 10;
    // Static because the returned command's file is read after this function returns and may point
    // into these strings. The next call replaces them, so a command is good only until then.
    static std::vector<std::string> storage;
    storage = args;
    storage.insert(storage.begin(), "kazane");
    static std::vector<char*> argv;
    argv.clear();
    // The pointers are taken once storage is complete, as inserting "kazane" afterwards would move
    // the strings they point to.
    for (std::string& a : storage) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    // The count leaves out the closing null pointer, as it does for main.
    return ParseOptions(int(storage.size()), argv.data());
}

}  // namespace

TEST(Options, ValuesAndForms) {
    // For -L, 0 and 7 keep the count at 1 while 3 and 4 are taken. For -s, 0 and text without
    // digits give 1, and a number too large for int gives INT_MAX. -D reads only an attached
    // value: "-D", "2" selects 1 and leaves index 2 as the first problem. "-L", "3" alone gives
    // index 3, one past the last argument, so no problem is left.
    const OptionCase cases[] = {
        {{"p.mal"}, CommandKind::kBatch, 4, 1, 10, 1, nullptr},
        {{"-L", "7", "p.mal"}, CommandKind::kBatch, 4, 1, 10, 3, nullptr},
        {{"-L0", "p.mal"}, CommandKind::kBatch, 4, 1, 10, 2, nullptr},
        {{"-L4", "p.mal"}, CommandKind::kBatch, 4, 4, 10, 2, nullptr},
        {{"-L", "3"}, CommandKind::kBatch, 4, 3, 10, 3, nullptr},
        {{"-s", "0", "p.mal"}, CommandKind::kBatch, 4, 1, 1, 3, nullptr},
        {{"-sabc", "p.mal"}, CommandKind::kBatch, 4, 1, 1, 2, nullptr},
        {{"-s", "abc", "p.mal"}, CommandKind::kBatch, 4, 1, 1, 3, nullptr},
        {{"-s30", "p.mal"}, CommandKind::kBatch, 4, 1, 30, 2, nullptr},
        {{"-s", "99999999999", "p.mal"}, CommandKind::kBatch, 4, 1, INT_MAX, 3, nullptr},
        {{"-D2", "p.mal"}, CommandKind::kBatch, 2, 1, 10, 2, nullptr},
        {{"-D", "2"}, CommandKind::kBatch, 1, 1, 10, 2, nullptr},  // 2 is a problem argument
        {{"-D 3x", "p.mal"}, CommandKind::kBatch, 3, 1, 10, 2, nullptr},
        {{"-D-7"}, CommandKind::kBatch, -7, 1, 10, 2, nullptr},
        {{"-M0", "q.mal", "p.mal"}, CommandKind::kMoveBenchmark, 4, 1, 10, 0, "q.mal"},
        {{"-M", "q.mal"}, CommandKind::kMoveBenchmark, 4, 1, 10, 0, "q.mal"},
        {{"-M2", "q.mal"}, CommandKind::kMoveBenchmark, 4, 1, 10, 0, "q.mal"},
        {{"-M1", "q.mal"}, CommandKind::kCheckBenchmark, 4, 1, 10, 0, "q.mal"},
        {{"-L2", "-B", "q.mal"}, CommandKind::kEvalBenchmark, 4, 2, 10, 0, "q.mal"},
    };
    for (const OptionCase& c : cases) {
        // The first two arguments tell apart cases that share an option, such as "-s 0" and "-s
        // abc".
        std::string label = c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
        Command command = Parse(c.args);
        EXPECT_EQ(int(command.kind), int(c.kind)) << label;
        EXPECT_EQ(solverSelector, c.selector) << label;
        EXPECT_EQ(orientationCount, c.orientations) << label;
        EXPECT_EQ(timeBudgetSeconds, c.seconds) << label;
        if (c.kind == CommandKind::kBatch) {
            EXPECT_EQ(command.firstArgument, c.firstArgument) << label;
        }
        if (c.file != nullptr) {
            // Compared by content. With -M0 and two files, the first is the one expected.
            EXPECT_STREQ(command.file, c.file) << label;
        }
    }
}
