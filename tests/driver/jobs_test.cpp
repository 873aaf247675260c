// Batches at scale: SFEN position lists, -j worker processes and their failures.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "run_program.h"

namespace {

// The slash at the end matters, since callers append "set/number.mal" or a file name directly.
const std::string CORPUS = std::string(KAZANE_TEST_DATA) + "/corpus/";

// Relative names in args, such as the -o log, belong to dir, so the tests read them back from
// there.
ProgramResult Kazane(const std::vector<std::string>& args, const std::string& dir) {
    return RunProgram(KAZANE_PROGRAM, args, dir);
}

// The SFEN of a corpus problem, from problems.tsv (set, number, SFEN, ...).
std::string CorpusSfen(const std::string& set, const std::string& number) {
    // A file that cannot be opened makes the first getline fail, so it ends in the same failure as
    // a missing problem.
    std::ifstream tsv(CORPUS + "problems.tsv");
    std::string line;
    while (std::getline(tsv, line))
        if (line.compare(0, set.size() + number.size() + 2, set + "\t" + number + "\t") == 0) {
            // The 2 counts the two tabs: for "gts" (3 bytes) and "gts-09300d8d51d8" (16) the SFEN
            // starts at byte 21 and runs to the next tab.
            const size_t start = set.size() + number.size() + 2;
            return line.substr(start, line.find('\t', start) - start);
        }
    // ASSERT_ macros return without a value and so cannot stand in a function returning a string;
    // this records the failure and lets the caller go on with an empty SFEN.
    ADD_FAILURE() << set << " " << number << " not in problems.tsv";
    return "";
}

// The texts hold multi-byte characters whose bytes may be negative as char, which isdigit does not
// accept; this comparison takes any byte.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Times and the rates derived from them are the only fields that differ between runs: every
// decimal number (digits, a point, digits) becomes "#", and so does -D6's whole "<n> nps".
std::string MaskTimes(const std::string& text) {
    std::string masked;
    for (size_t i = 0; i < text.size();) {
        size_t end = i;
        while (end < text.size() && IsDigit(text[end])) ++end;
        // True only at the first digit of a run. A plain integer is copied one digit at a time, so
        // the loop also arrives at its later digits.
        const bool numberStart = end > i && (i == 0 || !IsDigit(text[i - 1]));
        // A digit must follow the point, so "1.25s" becomes "#s" while "3." and plain integers
        // stay as they are and are still compared exactly.
        if (numberStart && end + 1 < text.size() && text[end] == '.' && IsDigit(text[end + 1])) {
            for (end += 1; end < text.size() && IsDigit(text[end]);) ++end;
            masked += "#";
            i = end;
            continue;
        }
        // Only the number is replaced, and the unit is copied by the following rounds: "5000 nps"
        // becomes "# nps". The position end may equal the text's size, which compare allows.
        if (numberStart && text.compare(end, 4, " nps") == 0) {
            masked += "#";
            i = end;
            continue;
        }
        masked += text[i++];
    }
    return masked;
}

// The answer field of every log line, with the name before it.
std::vector<std::string> NamesAndAnswers(const std::string& log) {
    std::vector<std::string> out;
    for (const std::string& line : Lines(log)) {
        const size_t tab = line.find('\t');
        // Keeps the name, the tab and the ten bytes of the answer: with "p.sfen:3" the tab is at
        // 8, so 19 bytes are kept.
        out.push_back(line.substr(0, tab + 11));
    }
    return out;
}

// Counts the processors in this process's affinity mask, which can be fewer than the machine has.
// When the mask cannot be read the answer is 1, and the tests that need two workers are skipped.
int AllowedProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0) return 1;
    return CPU_COUNT(&set);
}

// The empty field needs its own test, because find_first_not_of finds nothing in it and would let
// it pass as a number.
bool IsCount(const std::string& field) {
    return !field.empty() && field.find_first_not_of("0123456789") == std::string::npos;
}

// Digits, a point and six digits, as "%lf" writes them.
bool IsSixDecimals(const std::string& field) {
    const size_t point = field.find('.');
    // Point plus six digits makes seven: "0.012345" has its point at 1 and a size of 8. A sign
    // fails IsCount, so negative times are refused as well.
    return point != std::string::npos && IsCount(field.substr(0, point)) &&
           field.size() == point + 7 && IsCount(field.substr(point + 1));
}

// Every line ends with a line end and has the six fields of a result line.
void ExpectCompleteLogLines(const std::string& log) {
    // A run that was ended early may have no finished problem to log, so an empty log is accepted;
    // back() on an empty string would be undefined.
    if (log.empty()) return;
    EXPECT_EQ(log.back(), '\n');
    for (const std::string& line : Lines(log)) {
        std::vector<std::string> f;
        // Splits at each tab and keeps empty fields, so a missing value shows up as an empty field
        // instead of shifting the later ones.
        for (size_t at = 0;;) {
            const size_t tab = line.find('\t', at);
            f.push_back(line.substr(at, tab == std::string::npos ? tab : tab - at));
            if (tab == std::string::npos) break;
            at = tab + 1;
        }
        // Stops this function before the fields are indexed up to f[5]. The calling test goes on
        // after it returns.
        ASSERT_EQ(f.size(), 6u) << line;
        EXPECT_FALSE(f[0].empty()) << line;
        // NamesAndAnswers cuts the answer by this fixed width.
        EXPECT_EQ(f[1].size(), 10u) << line;
        EXPECT_TRUE(IsSixDecimals(f[2]) && f[3] == "0" && IsCount(f[4]) && IsSixDecimals(f[5]))
            << line;
    }
}

TEST(SfenList, PositionsAreProblemsNamedByFileAndLine) {
    const std::string dir = MakeTempDirectory();
    // Three corpus problems (gote mates in the second), as SFEN lines and as mal files.
    const std::string mate3 = CorpusSfen("gts", "gts-09300d8d51d8");
    const std::string goteMate3 = CorpusSfen("ya5m_mate03", "0001");
    const std::string mate1 = CorpusSfen("nshogi_mate01", "0001");
    WriteFileBytes(dir + "/p.sfen",
                   "# three problems and some bad lines\n"
                   "\n" +
                       mate3 + "\r\n" + "position sfen " + goteMate3 + "\n" +
                       "9/9/9/9/9/9/9/9/9 b 19P\n" + std::string(600, '9') + "\n" + "   \n" +
                       "sfen " + mate1.substr(0, mate1.rfind(' ')) + "\n" +
                       std::string("8k/8G/9/9/9\0/9/9/9/9 b G 1\n", 27));
    ProgramResult sfen = Kazane({"-L4", "-o", "s.log", "p.sfen"}, dir);
    // Bad lines within a readable list are reported on standard error but leave the status at 0.
    EXPECT_EQ(sfen.status, 0);
    EXPECT_EQ(sfen.err,
              "p.sfen:5: hands: a count not from 1 to 18\n"
              "p.sfen:6: line longer than 511 bytes\n"
              "p.sfen:9: NUL byte in the line\n");
    for (const char* name : {"p.sfen:3", "p.sfen:4", "p.sfen:8"})
        EXPECT_NE(sfen.out.find(std::string("読込み成功！[") + name + "]\n"), std::string::npos);

    // The same problems as mal files give the same answers in every orientation.
    std::vector<std::string> mal = {CORPUS + "gts/gts-09300d8d51d8.mal",
                                    CORPUS + "ya5m_mate03/0001.mal",
                                    CORPUS + "nshogi_mate01/0001.mal"};
    ProgramResult reference = Kazane({"-L4", "-o", "m.log", mal[0], mal[1], mal[2]}, dir);
    ASSERT_EQ(reference.status, 0);
    std::vector<std::string> want = NamesAndAnswers(ReadFileBytes(dir + "/m.log"));
    const std::string names[3] = {"p.sfen:3", "p.sfen:4", "p.sfen:8"};
    // Three problems in four orientations. The size must be certain here, since the loop below
    // picks the problem by i / 4.
    ASSERT_EQ(want.size(), 12u);
    // Swaps the path for the list name so that only the answers can differ: entries 4 to 7 belong
    // to mal[1] and get "p.sfen:4".
    for (size_t i = 0; i < want.size(); ++i) want[i].replace(0, mal[i / 4].size(), names[i / 4]);
    const std::string log = ReadFileBytes(dir + "/s.log");
    EXPECT_EQ(NamesAndAnswers(log), want);
    ExpectCompleteLogLines(log);
}

// A line ends at LF, CR LF or a CR alone, and each is one line of the names: a list written
// with CR line ends holds one position per CR.
TEST(SfenList, EveryKindOfLineEndEndsALine) {
    const std::string dir = MakeTempDirectory();
    const std::string a = CorpusSfen("nshogi_mate01", "0001"),
                      b = CorpusSfen("gts", "gts-09300d8d51d8");
    WriteFileBytes(dir + "/cr.sfen", a + "\r" + b + "\r# a comment\r\r" + a + "\r");
    WriteFileBytes(dir + "/mixed.sfen", a + "\r\n" + b + "\r" + a + "\n\r\n" + b);
    ProgramResult run = Kazane({"-o", "r.log", "cr.sfen", "mixed.sfen"}, dir);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    std::vector<std::string> names;
    for (const std::string& line : Lines(ReadFileBytes(dir + "/r.log")))
        names.push_back(line.substr(0, line.find('\t')));
    const std::vector<std::string> want = {"cr.sfen:1",    "cr.sfen:2",    "cr.sfen:5",
                                           "mixed.sfen:1", "mixed.sfen:2", "mixed.sfen:3",
                                           "mixed.sfen:5"};
    EXPECT_EQ(names, want);
}

TEST(SfenList, UnreadableListIsReportedAndTheRunGoesOn) {
    const std::string dir = MakeTempDirectory();
    WriteFileBytes(dir + "/one.sfen", CorpusSfen("nshogi_mate01", "0001") + "\n");
    // The missing list comes first, so the one log line shows that the run went on past it.
    ProgramResult run = Kazane({"-o", "r.log", "missing.sfen", "one.sfen"}, dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "missing.sfen: No such file or directory\n");
    EXPECT_EQ(Lines(ReadFileBytes(dir + "/r.log")).size(), 1u);
}

// -j N against one process, on console, standard error and log.
void ExpectSameAsOneProcess(const std::vector<std::string>& args, const std::string& dir,
                            int expectedStatus) {
    // No more than the allowed processors, because a larger -j is refused before anything is
    // solved.
    const int workers = AllowedProcessors() < 3 ? AllowedProcessors() : 3;
    if (workers < 2) GTEST_SKIP() << "one processor";
    std::vector<std::string> one = {"-o", "one.log"},
                             many = {"-j", std::to_string(workers), "-o", "many.log"};
    one.insert(one.end(), args.begin(), args.end());
    many.insert(many.end(), args.begin(), args.end());
    // Logs of an earlier call in the same directory must not be taken for this run's. On the first
    // call there is nothing to remove, and that failure does not matter.
    unlink((dir + "/one.log").c_str());
    unlink((dir + "/many.log").c_str());
    ProgramResult a = Kazane(one, dir), b = Kazane(many, dir);
    EXPECT_EQ(a.status, expectedStatus);
    EXPECT_EQ(b.status, expectedStatus);
    // Nothing is sorted before comparing, so the workers' output has to come out in the order of
    // the problems, whichever worker finishes first.
    EXPECT_EQ(MaskTimes(b.out), MaskTimes(a.out));
    EXPECT_EQ(b.err, a.err);
    const std::string log = ReadFileBytes(dir + "/many.log");
    EXPECT_EQ(MaskTimes(log), MaskTimes(ReadFileBytes(dir + "/one.log")));
    ExpectCompleteLogLines(log);
}

std::string SampleDirectory() {
    const std::string dir = MakeTempDirectory();
    std::string sfens;
    for (const char* number : {"0001", "0002", "0003", "0004", "0005", "0006"})
        sfens += CorpusSfen("ya5m_mate05", number) + "\n";
    // The seventh line is no position. It puts a message on standard error into the comparison
    // without changing the exit status.
    WriteFileBytes(dir + "/five.sfen", sfens + "bad\n");
    // Mixes full paths, a nested position list and a file that does not exist. Five problems
    // follow the missing one, so the comparison also covers what happens after it.
    std::string list =
        "# a mixed list\n" + CORPUS + "gts/gts-09300d8d51d8.mal\nfive.sfen\nmissing.mal\n";
    for (const char* number : {"0001", "0002", "0003", "0004", "0005"})
        list += CORPUS + "nshogi_mate01/" + number + ".mal\n";
    WriteFileBytes(dir + "/l.lst", list);
    return dir;
}

TEST(Jobs, ListRunWritesWhatOneProcessWrites) {
    const std::string dir = SampleDirectory();
    ExpectSameAsOneProcess({"-L2", "@l.lst"}, dir, 1);  // missing.mal
}

TEST(Jobs, ArgumentRunWithFullReportsWritesWhatOneProcessWrites) {
    const std::string dir = SampleDirectory();
    ExpectSameAsOneProcess({"-L4", "-D2", "five.sfen", CORPUS + "gts/gts-09300d8d51d8.mal"}, dir,
                           0);
}

// Each worker's board core prints its one-time trace of the first move generation; the console
// holds it once, where one process prints it.
TEST(Jobs, HardSolverRunWritesWhatOneProcessWritesWithTheTraceOnce) {
    // The run just below uses -j 2 directly, which is refused when only one processor is allowed.
    if (AllowedProcessors() < 2) GTEST_SKIP() << "one processor";
    const std::string dir = SampleDirectory();
    ProgramResult many = Kazane({"-j", "2", "-D6", "-H", "16", "five.sfen"}, dir);
    size_t traces = 0;
    for (const std::string& line : Lines(many.out)) traces += line.compare(0, 9, "knpos[1]=") == 0;
    EXPECT_EQ(traces, 1u) << many.out;
    ExpectSameAsOneProcess({"-D6", "-H", "16", "five.sfen", CORPUS + "nshogi_mate01/0001.mal"}, dir,
                           0);
}

TEST(Jobs, RejectedProblemStopsTheRunAsInOneProcess) {
    const std::string dir = SampleDirectory();
    WriteFileBytes(dir + "/bad.mal", "no diagram\n");
    // The bad problem stands in the middle: a second worker may already be busy with the last
    // problem, and the output must still match that of one process.
    ExpectSameAsOneProcess({"five.sfen", "bad.mal", CORPUS + "nshogi_mate01/0001.mal"}, dir, 1);
}

TEST(Jobs, RefusedBeforeSolving) {
    const std::string dir = MakeTempDirectory();
    const std::string problem = CORPUS + "nshogi_mate01/0001.mal";
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"-j", "0"}, "kazane: -j needs a number of workers of at least 1, not '0'\n"},
        {{"-jx"}, "kazane: -j needs a number of workers of at least 1, not 'x'\n"},
        {{"-j", "2x"}, "kazane: -j needs a number of workers of at least 1, not '2x'\n"},
        // A million copies of the tables fit no machine.
        {{"-j", "1000000"}, "kazane: -j 1000000 needs "},
        {{"-j", std::to_string(AllowedProcessors() + 1)},
         "kazane: -j " + std::to_string(AllowedProcessors() + 1) + ": this process may use only " +
             std::to_string(AllowedProcessors()) + " processors\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        // A good problem, so that the worker count is the only reason for the refusal.
        args.push_back(problem);
        ProgramResult run = Kazane(args, dir);
        EXPECT_EQ(run.status, 1) << args[0];
        // Only the start is compared, since the memory message goes on after the part given here.
        EXPECT_EQ(run.err.substr(0, c.message.size()), c.message);
        EXPECT_EQ(run.out.find("読込み"), std::string::npos) << args[0];
    }
}

// Starts kazane with -j 2 on problems that take their whole limit (-s2 unless the options
// given say otherwise); returns its process id.
pid_t StartLongRun(const std::string& dir, std::vector<std::string> options = {"-s2"}) {
    std::string list;
    // At two seconds each, 40 problems keep two workers busy for about 40 seconds, so the tests
    // can act in the middle of the run.
    for (int i = 0; i < 40; ++i) list += CORPUS + "musou/001.mal\n";
    WriteFileBytes(dir + "/long.lst", list);
    std::vector<std::string> args = {KAZANE_PROGRAM, "-j", "2", "-o", "r.log"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("@long.lst");
    // execv wants writable pointers ended by a null one. They point into the strings of args,
    // which must stay unchanged from here on.
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(&arg[0]);
    argv.push_back(nullptr);
    // Empties the output buffers before the fork; otherwise the child would hold a copy of pending
    // test output and write it a second time.
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        // _exit leaves without running the test program's exit handlers in the child. The later
        // file names are relative, so the change of folder must come first.
        if (chdir(dir.c_str()) != 0) _exit(127);
        freopen("out.txt", "w", stdout);
        freopen("err.txt", "w", stderr);
        execv(KAZANE_PROGRAM, argv.data());
        _exit(127);
    }
    return pid;
}

// The process ids of pid's children, once it has two.
std::vector<pid_t> Workers(pid_t pid) {
    // Linux lists the children per thread, and the main thread's id is the process id. Where the
    // kernel lacks this file, the loop gives up after 200 tries of 20 ms, four seconds, and
    // returns an empty list.
    const std::string path =
        "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children";
    for (int tries = 0; tries < 200; ++tries) {
        std::ifstream children(path);
        std::vector<pid_t> ids;
        for (pid_t id; children >> id;) ids.push_back(id);
        if (ids.size() == 2) return ids;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return {};
}

int WaitStatus(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    // A process ended by a signal gives -1, so a caller can tell it from one that exited with a
    // code of its own.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A process that is no more, or only a zombie waiting for another process to reap it.
bool Ended(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The line reads "id (name) state ...", and the name may itself hold parentheses, so the last
    // one is searched for; the state letter is two bytes on. A process that is gone has no file,
    // the text stays empty, and it counts as ended.
    const size_t close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() || text[close + 2] == 'Z' ||
           text[close + 2] == 'X';
}

TEST(Jobs, DeadWorkerEndsTheRunWithCompleteLogLines) {
    if (AllowedProcessors() < 2) GTEST_SKIP() << "one processor";
    const std::string dir = MakeTempDirectory();
    pid_t pid = StartLongRun(dir);
    std::vector<pid_t> workers = Workers(pid);
    if (workers.empty()) {
        kill(pid, SIGKILL);
        WaitStatus(pid);
        GTEST_SKIP() << "the workers cannot be listed here";
    }
    // Gives the workers time to get into a problem, while staying well below the two-second limit.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(workers[1], SIGKILL);
    EXPECT_EQ(WaitStatus(pid), 1);
    const std::string err = ReadFileBytes(dir + "/err.txt");
    EXPECT_NE(err.find("musou/001.mal ended by signal 9\n"), std::string::npos) << err;
    const std::string log = ReadFileBytes(dir + "/r.log");
    ExpectCompleteLogLines(log);
    // Fewer lines than problems shows that the run stopped early.
    EXPECT_LT(Lines(log).size(), 40u);
    // Signal 0 sends nothing and only asks whether the process exists. A zombie still exists, so
    // the workers must have been reaped too.
    for (pid_t worker : workers) EXPECT_NE(kill(worker, 0), 0) << "worker left running";
}

// A parent killed outright takes its workers with it: they would otherwise solve on to their
// limit (ten minutes here) and write their records for nobody.
TEST(Jobs, WorkersEndWhenTheParentIsKilled) {
    if (AllowedProcessors() < 2) GTEST_SKIP() << "one processor";
    const std::string dir = MakeTempDirectory();
    pid_t pid = StartLongRun(dir, {"-D6", "-H", "16", "-s", "600"});
    std::vector<pid_t> workers = Workers(pid);
    if (workers.empty()) {
        kill(pid, SIGKILL);
        WaitStatus(pid);
        GTEST_SKIP() << "the workers cannot be listed here";
    }
    // SIGKILL cannot be caught, so the parent has no chance to stop its workers.
    kill(pid, SIGKILL);
    EXPECT_EQ(WaitStatus(pid), -1);
    for (pid_t worker : workers) {
        // Not a measure of speed: a worker left running lives for minutes.
        for (int tries = 0; tries < 1500 && !Ended(worker); ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(Ended(worker)) << "worker " << worker << " outlived its parent";
        // Cleans up after a failed check, so that no worker solves on for minutes; for one already
        // gone the call merely fails.
        kill(worker, SIGKILL);
    }
}

TEST(Jobs, InterruptEndsTheRunWithCompleteLogLines) {
    if (AllowedProcessors() < 2) GTEST_SKIP() << "one processor";
    const std::string dir = MakeTempDirectory();
    pid_t pid = StartLongRun(dir);
    std::vector<pid_t> workers = Workers(pid);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // Only the parent gets the signal, unlike Ctrl-C in a terminal, which reaches the whole group;
    // the workers have to end through the parent.
    kill(pid, SIGINT);
    // 130 is 128 plus SIGINT's number 2, the shell convention, returned here as a normal exit;
    // death by the signal itself would give -1.
    EXPECT_EQ(WaitStatus(pid), 130);
    EXPECT_NE(ReadFileBytes(dir + "/err.txt").find("kazane: interrupted\n"), std::string::npos);
    const std::string log = ReadFileBytes(dir + "/r.log");
    ExpectCompleteLogLines(log);
    EXPECT_LT(Lines(log).size(), 40u);
    for (pid_t worker : workers) EXPECT_NE(kill(worker, 0), 0) << "worker left running";
}

}  // namespace
