// The batch run of kazane: problem arguments and list files, orientations, the console report,
// the result log and its scoring by verdo. Every case runs the program in a fresh directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "run_program.h"

namespace {

// Ends in a slash, so that a set directory and file name can be appended as they stand.
const std::string CORPUS = std::string(KAZANE_TEST_DATA) + "/corpus/";

// A mate in three, sente to move: 31歩成(32) in every orientation.
const char* const MATE3 = "gts/gts-09300d8d51d8.mal";
// Gote mates in three: 57角打 in every orientation.
const char* const GOTE_MATE3 = "ya5m_mate03/0001.mal";
// A mate in one.
const char* const MATE1 = "nshogi_mate01/0001.mal";
// Far beyond a one-second budget.
const char* const LONG_CLASSIC = "musou/001.mal";


// Relative names in args, those of problems as well as of list and log files, resolve in dir. The
// tests therefore write their inputs there and read the log back from there.
ProgramResult Kazane(const std::vector<std::string>& args, const std::string& dir) {
    return RunProgram(KAZANE_PROGRAM, args, dir);
}

// The name may hold directories, which must exist already. A failed ASSERT leaves this helper but
// not the calling test, which goes on without the file and is still marked as failed.
void Copy(const std::string& corpusFile, const std::string& dir, const std::string& name) {
    std::string bytes = ReadFileBytes(CORPUS + corpusFile);
    ASSERT_FALSE(bytes.empty()) << corpusFile;
    WriteFileBytes(dir + "/" + name, bytes);
}

int Count(const std::string& text, const std::string& piece) {
    int n = 0;
    // The search resumes one byte after each hit, so overlapping occurrences count separately:
    // "aa" is found twice in "aaa".
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

// The first line names the compiler version.
std::string AfterBanner(const std::string& out) {
    size_t newline = out.find('\n');
    return newline == std::string::npos ? out : out.substr(newline + 1);
}

bool IsDigits(const std::string& text) {
    // The empty string is refused, which is what makes IsFixed reject a number without digits
    // before its point.
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// Digits, a point and exactly `decimals` digits.
bool IsFixed(const std::string& text, size_t decimals) {
    size_t point = text.find('.');
    // For "0.0123" and 4 decimals the point is at 1 and 6 - 1 - 1 = 4. A second point, as in
    // "1.2.34", fails the digit test on the tail. The search result is tested first, because the
    // arithmetic means nothing without a point.
    return point != std::string::npos && IsDigits(text.substr(0, point)) &&
           text.size() - point - 1 == decimals && IsDigits(text.substr(point + 1));
}

// Times, speeds and the processor masks differ from run to run; node counts do not.
// "%.4lfs\n" times become "#s\n", "%f knps" speeds "# knps".
std::string MaskRunDependent(const std::string& out) {
    std::string masked;
    for (size_t i = 0; i < out.size();) {
        const std::string mask = "ProcessMask=";
        if (out.compare(i, mask.size(), mask) == 0) {
            masked += "ProcessMask=#, SystemMask=#";
            // Skips to the line end but not over it, so the newline is copied by the next round.
            // Without a newline the masked text is complete.
            i = out.find('\n', i);
            if (i == std::string::npos) break;
            continue;
        }
        // A number that is not masked is copied byte by byte, and this condition keeps its later
        // digits from being tried again as numbers of their own. The casts are needed because
        // bytes of Japanese text can be negative as char, which isdigit does not accept.
        const bool startsNumber =
            isdigit((unsigned char)out[i]) && (i == 0 || !isdigit((unsigned char)out[i - 1]));
        if (startsNumber) {
            size_t end = out.find_first_not_of("0123456789.", i);
            if (end == std::string::npos) end = out.size();
            const std::string number = out.substr(i, end - i);
            if (IsFixed(number, 4) && out.compare(end, 2, "s\n") == 0) {
                masked += "#";
                // Continues at the unit, not after it, so "0.0012s" becomes "#s" and the golden
                // text still shows which unit was printed.
                i = end;
                continue;
            }
            if (IsFixed(number, 6) && out.compare(end, 5, " knps") == 0) {
                masked += "#";
                i = end;
                continue;
            }
        }
        masked += out[i++];
    }
    return masked;
}

// One result-log line: name, the ten-byte answer, then "\t%lf\t%lu\t%lu\t%lf".
void ExpectLogLine(const std::string& line, const std::string& name, const std::string& answer) {
    // Name, tab and ten answer bytes take name.size() + 11 bytes, and the numbers must follow.
    // Checked with ASSERT because the substr calls below would throw on a shorter line.
    ASSERT_GT(line.size(), name.size() + 11) << line;
    EXPECT_EQ(line.substr(0, name.size() + 1), name + "\t");
    EXPECT_EQ(line.substr(name.size() + 1, 10), answer);
    std::vector<std::string> fields;
    // Starts at the tab after the answer, not behind it, so the split below yields an empty first
    // field and then the four numbers.
    std::string numbers = line.substr(name.size() + 11);
    for (size_t at = 0; at != std::string::npos;) {
        size_t next = numbers.find('\t', at);
        fields.push_back(numbers.substr(at, next == std::string::npos ? next : next - at));
        // Without a further tab the rest has just been stored as the last field, and npos ends the
        // loop. A tab at the very end would still give one more, empty field, which the count of
        // five then catches.
        at = next == std::string::npos ? next : next + 1;
    }
    ASSERT_EQ(fields.size(), 5u) << numbers;
    EXPECT_EQ(fields[0], "");  // the answer is followed by a tab
    EXPECT_TRUE(IsFixed(fields[1], 6)) << numbers;
    EXPECT_EQ(fields[2], "0");
    EXPECT_TRUE(IsDigits(fields[3])) << numbers;
    EXPECT_TRUE(IsFixed(fields[4], 6)) << numbers;
}

const std::string MATE3_ANSWER = "31歩成(32)";
const std::string GOTE_MATE3_ANSWER = "57角打　　";
const std::string MATE1_ANSWER = "82角打　　";

}  // namespace

// Compares the whole console report with a golden file, leaving out the banner line and masking
// times, speeds and processor masks. Node counts are compared as printed, so a change in the
// search that alters them fails here even when the answer is the same.
TEST(Batch, OneProblemConsoleReport) {
    std::string dir = MakeTempDirectory();
    Copy(MATE3, dir, "m3.mal");
    ProgramResult run = Kazane({"m3.mal"}, dir);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // One orientation: no total-time line.
    EXPECT_EQ(Count(run.out, "総思考時間"), 0);
    EXPECT_EQ(MaskRunDependent(AfterBanner(run.out)),
              ReadFileBytes(KAZANE_GOLDEN "/batch_mate3.txt"));
}

TEST(Batch, ListFileSkipsCommentsAndEmptyLinesAndReportsBriefly) {
    std::string dir = MakeTempDirectory();
    Copy(MATE3, dir, "m3.mal");
    Copy(MATE1, dir, "m1.mal");
    // The first problem's line ends in CR LF and the second's in LF; the CR must not become part
    // of the name, or the file would not be found.
    WriteFileBytes(dir + "/list.txt", "# two problems\n\nm3.mal\r\nm1.mal\n");
    // After the options two arguments remain, hence argc=2 in the report. ignored.mal does not
    // exist, so the empty error output also shows that an argument after the list is not opened.
    ProgramResult run = Kazane({"-o", "r.log", "@list.txt", "ignored.mal"}, dir);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("argc=2\nargv=[@list.txt]\ncfg=[list.txt]\n読込み成功！[m3.mal]\n"),
              std::string::npos);
    EXPECT_EQ(Count(run.out, "読込み"), 2);
    EXPECT_EQ(Count(run.out, "読込み成功！[m1.mal]\n"), 1);
    EXPECT_EQ(Count(run.out, "詰探索 "), 2);  // the statistics stay
    EXPECT_EQ(Count(run.out, "トータル "), 2);
    EXPECT_EQ(Count(run.out, "HashS use"), 0);     // no table report,
    EXPECT_EQ(Count(run.out, "Called time."), 0);  // no counter lines,
    EXPECT_EQ(Count(run.out, "called_Board_"), 0);
    EXPECT_EQ(Count(run.out, " 0:["), 0);  // no histogram
    std::vector<std::string> log = Lines(ReadFileBytes(dir + "/r.log"));
    ASSERT_EQ(log.size(), 2u);
    ExpectLogLine(log[0], "m3.mal", MATE3_ANSWER);
    // Just the name is checked, as the expected answer of this problem is not among the constants
    // above.
    EXPECT_EQ(log[1].substr(0, 7), "m1.mal\t");
}

TEST(Batch, FourOrientationsMapTheirAnswersBack) {
    struct Case {
        const char* problem;
        std::string answer;
    } cases[] = {{MATE3, MATE3_ANSWER}, {GOTE_MATE3, GOTE_MATE3_ANSWER}};
    for (const Case& c : cases) {
        std::string dir = MakeTempDirectory();
        Copy(c.problem, dir, "p.mal");
        ProgramResult run = Kazane({"-L", "4", "-o", "r.log", "p.mal"}, dir);
        EXPECT_EQ(run.status, 0) << c.problem;
        // Orientations 1 and 3 are mirrored, 2 and 3 have the colours exchanged (the other side
        // attacks): every answer names the move on the board as read.
        EXPECT_EQ(Count(run.out, c.answer + "思考時間："), 4) << c.problem;
        EXPECT_EQ(Count(run.out, "PN=0で詰み\n"), 4) << c.problem;
        EXPECT_EQ(Count(run.out, "Called time."), 4) << c.problem;
        // The leading newline ties the total to the start of a line, and one total covers all four
        // orientations.
        EXPECT_EQ(Count(run.out, "\n総思考時間："), 1) << c.problem;
        std::vector<std::string> log = Lines(ReadFileBytes(dir + "/r.log"));
        ASSERT_EQ(log.size(), 4u) << c.problem;
        for (const std::string& line : log) ExpectLogLine(line, "p.mal", c.answer);
    }
}

TEST(Batch, AnswerFieldForNoMateAndUndecided) {
    std::string dir = MakeTempDirectory();
    WriteFileBytes(dir + "/kings.mal", KINGS_ONLY_DIAGRAM);
    Copy(LONG_CLASSIC, dir, "long.mal");
    // The one-second budget is there for the long problem; the kings-only position is decided at
    // its first node. Being undecided is a result and no failure, so the run still ends with
    // status 0.
    ProgramResult run = Kazane({"-s", "1", "-o", "r.log", "kings.mal", "long.mal"}, dir);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("PN=987654321で不詰\nRest nodes=150000\n不詰み\n思考時間："),
              std::string::npos);
    EXPECT_NE(run.out.find("Rest nodes=0\n768手以内に詰みがあるか不明\n思考時間："),
              std::string::npos);
    std::vector<std::string> log = Lines(ReadFileBytes(dir + "/r.log"));
    ASSERT_EQ(log.size(), 2u);
    // 不詰み takes six bytes and two full-width spaces fill it up to ten; 不明 needs three. The fixed
    // width lets ExpectLogLine cut the answer out by position.
    ExpectLogLine(log[0], "kings.mal", "不詰み　　");
    ExpectLogLine(log[1], "long.mal", "不明　　　");
    EXPECT_NE(log[0].find("\t0\t1\t"), std::string::npos);  // one mate-search node
}

TEST(Batch, UnknownSolverReadsTheFirstProblemThenStops) {
    std::string dir = MakeTempDirectory();
    Copy(MATE3, dir, "m3.mal");
    Copy(MATE1, dir, "m1.mal");
    ProgramResult run = Kazane({"-D3", "-o", "r.log", "m3.mal", "m1.mal"}, dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, ReadFileBytes(KAZANE_GOLDEN "/usage.txt") +
                           ReadFileBytes(KAZANE_GOLDEN "/usage_more.txt"));
    EXPECT_NE(run.out.find("argc=2\nargv=[m3.mal]\n読込み成功！[m3.mal]\n"), std::string::npos);
    EXPECT_EQ(Count(run.out, "読込み"), 1);
    // The run is refused: it leaves no log that the mended command would find in its way.
    EXPECT_NE(access((dir + "/r.log").c_str(), F_OK), 0);
}

// The next problem is solved, and the run ends with status 1 so that a script can tell.
TEST(Batch, MissingProblemIsReportedAndTheNextSolved) {
    std::string dir = MakeTempDirectory();
    Copy(MATE3, dir, "m3.mal");
    ProgramResult run = Kazane({"missing.mal", "m3.mal"}, dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "missing.mal: No such file or directory\n");
    EXPECT_NE(run.out.find("読込み成功！[m3.mal]\n"), std::string::npos);
    EXPECT_NE(run.out.find(MATE3_ANSWER + "思考時間："), std::string::npos);
}

// Inputs that open but cannot be read are reported as the missing file is: a folder, a read
// error (the process's own memory read from its start fails, as a bad disk would), a list whose
// name leaves no room for its line numbers. Each is followed by a problem that is solved.
TEST(Batch, UnreadableInputsAreReportedAndTheRunEndsWithAFailure) {
    std::string dir = MakeTempDirectory();
    Copy(MATE1, dir, "m1.mal");
    ASSERT_EQ(mkdir((dir + "/folder.mal").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((dir + "/folder.sfen").c_str(), 0700), 0);
    ASSERT_EQ(symlink("/proc/self/mem", (dir + "/mem.mal").c_str()), 0);
    ASSERT_EQ(symlink("/proc/self/mem", (dir + "/mem.sfen").c_str()), 0);
    const std::string longList = std::string(250, 'l') + "/" + std::string(240, 'l') + ".sfen";
    WriteFileBytes(dir + "/in.lst", "missing.mal\nm1.mal\n");
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"folder.mal", "m1.mal"}, "folder.mal: Is a directory\n"},
        {{"folder.sfen", "m1.mal"}, "folder.sfen: Is a directory\n"},
        {{"mem.mal", "m1.mal"}, "mem.mal: Input/output error\n"},
        {{"mem.sfen", "m1.mal"}, "mem.sfen: Input/output error\n"},
        {{longList, "m1.mal"}, longList + ": file name too long to name its positions\n"},
        {{"@in.lst"}, "missing.mal: No such file or directory\n"},
    };
    for (const auto& c : cases) {
        ProgramResult run = Kazane(c.args, dir);
        EXPECT_EQ(run.status, 1) << c.args[0];
        EXPECT_EQ(run.err, c.err) << c.args[0];
        EXPECT_EQ(Count(run.out, "読込み"), 1) << c.args[0];
        EXPECT_EQ(Count(run.out, MATE1_ANSWER + "思考時間："), 1) << c.args[0];
    }
}

TEST(Batch, RejectedProblemStopsTheRun) {
    std::string dir = MakeTempDirectory();
    Copy(MATE3, dir, "m3.mal");
    WriteFileBytes(dir + "/bad.mal", "not a problem\n");
    ProgramResult run = Kazane({"bad.mal", "m3.mal"}, dir);
    EXPECT_EQ(run.status, 1);
    // The reader's reason, so that the file can be mended.
    EXPECT_EQ(run.err,
              "bad.mal: no hand line with 持駒： before the board: the file ends at line 1\n");
    const std::string tail = "argv=[bad.mal]\n読込み失敗！[bad.mal]\n";
    // Guards the subtraction below, which would wrap around on a shorter output. Comparing the end
    // of the output, not searching in it, shows that m3.mal was not started after the failure.
    ASSERT_GE(run.out.size(), tail.size());
    EXPECT_EQ(run.out.substr(run.out.size() - tail.size()), tail);
}

TEST(Batch, UnreadableListFileEndsTheRunWithAFailure) {
    std::string dir = MakeTempDirectory();
    ASSERT_EQ(mkdir((dir + "/lists").c_str(), 0700), 0);
    const struct {
        const char* list;
        const char* reason;
    } cases[] = {{"nolist.txt", "No such file or directory"}, {"lists", "Is a directory"}};
    for (const auto& c : cases) {
        const std::string arg = std::string("@") + c.list;
        ProgramResult run = Kazane({arg}, dir);
        EXPECT_EQ(run.status, 1) << c.list;
        EXPECT_EQ(run.err, arg + ": " + c.reason + "\n");
        const std::string tail = "argc=1\nargv=[" + arg + "]\ncfg=[" + c.list + "]\n";
        ASSERT_GE(run.out.size(), tail.size()) << c.list;
        EXPECT_EQ(run.out.substr(run.out.size() - tail.size()), tail);
    }
    // A list that opens and then fails to read (the process's own memory read from its start
    // fails, as a bad disk would) ends as a list read to its end, with the error.
    ProgramResult run = Kazane({"@/proc/self/mem"}, dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "@/proc/self/mem: Input/output error\n");
    EXPECT_EQ(Count(run.out, "読込み"), 0);
    EXPECT_EQ(Count(run.out, "sizeof(Te)"), 1);
}

TEST(Batch, OverlongNamesAreSkipped) {
    std::string dir = MakeTempDirectory();
    Copy(MATE1, dir, "m1.mal");
    // Short path components, so the 511-byte name fails as a missing file, not as too long.
    std::string fits;
    for (int i = 0; i < 255; ++i) fits += "a/";
    fits += "a";
    const std::string tooLong(512, 'b'), farTooLong(600, 'c');
    WriteFileBytes(dir + "/list.txt", fits + "\n" + tooLong + "\n" + farTooLong + "\nm1.mal\n");
    ProgramResult run = Kazane({"@list.txt"}, dir);
    EXPECT_EQ(run.status, 1);
    // 511 bytes is a name (of no file); the longer lines are reported once each, not split.
    EXPECT_EQ(run.err, fits + ": No such file or directory\n" + std::string(40, 'b') +
                           "...: problem name longer than 511 bytes, skipped\n" +
                           std::string(40, 'c') +
                           "...: problem name longer than 511 bytes, skipped\n");
    EXPECT_EQ(Count(run.out, "読込み"), 1);
    EXPECT_NE(run.out.find("読込み成功！[m1.mal]\n"), std::string::npos);

    ProgramResult argument = Kazane({farTooLong, "m1.mal"}, dir);
    EXPECT_EQ(argument.status, 1);
    EXPECT_EQ(argument.err,
              std::string(40, 'c') + "...: problem name longer than 511 bytes, skipped\n");
    EXPECT_NE(argument.out.find("読込み成功！[m1.mal]\n"), std::string::npos);
}

TEST(Batch, ResultLogIsFlushedPerLine) {
    // The second problem is a pipe: kazane waits in its open while the test reads the log.
    std::string dir = MakeTempDirectory();
    Copy(MATE1, dir, "m1.mal");
    ASSERT_EQ(mkfifo((dir + "/pipe.mal").c_str(), 0600), 0);
    // The log has to be read while the program is still running, so the test starts it itself,
    // whereas RunProgram hands back the result of a finished run.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The child leaves through _exit, which neither flushes the stdio buffers copied from the
        // parent nor runs exit handlers of the test program. execl returns only on failure, so 127
        // means that the program did not start.
        if (chdir(dir.c_str()) != 0) _exit(127);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execl(KAZANE_PROGRAM, KAZANE_PROGRAM, "-o", "r.log", "m1.mal", "pipe.mal", (char*)nullptr);
        _exit(127);
    }
    std::string log;
    int writer = -1;
    // At most 1200 tries with 50 ms between them, about a minute, so a program that does not get
    // to the pipe fails the test and does not hang it.
    for (int tries = 0; tries < 1200 && writer < 0; ++tries) {
        log = ReadFileBytes(dir + "/r.log");
        // Opening a FIFO for writing with O_NONBLOCK fails as long as nobody has it open for
        // reading. Success is therefore the signal that the first problem is finished and the
        // second is being opened.
        writer = open((dir + "/pipe.mal").c_str(), O_WRONLY | O_NONBLOCK);  // once kazane reads
        if (writer < 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_GE(writer, 0) << "kazane never opened the second problem";
    // Read again, because the copy from the loop was taken before the pipe opened and may lack the
    // line. The program now waits for input, so what the log holds was written out before the
    // second problem was read.
    log = ReadFileBytes(dir + "/r.log");
    // The junk and the end of file after close let the reader finish. The text is no problem, so
    // the run ends with status 1, as for any rejected file.
    ASSERT_EQ(write(writer, "junk\n", 5), 5);
    close(writer);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    ASSERT_EQ(Lines(log).size(), 1u);  // written out before the next problem was opened
    EXPECT_EQ(log.back(), '\n');
    EXPECT_EQ(log.substr(0, 7), "m1.mal\t");
}

TEST(Batch, VerdoScoresTheLog) {
    std::string dir = MakeTempDirectory();
    Copy(MATE3, dir, "m3.mal");
    Copy(GOTE_MATE3, dir, "g3.mal");
    Copy(MATE1, dir, "m1.mal");
    WriteFileBytes(dir + "/kings.mal", KINGS_ONLY_DIAGRAM);
    ProgramResult run = Kazane({"-o", "r.log", "m3.mal", "g3.mal", "m1.mal", "kings.mal"}, dir);
    ASSERT_EQ(run.status, 0);
    // m1's listed answer is replaced by a wrong one; kings has no mate to accept.
    WriteFileBytes(dir + "/answers.txt", "m3.mal\t" + MATE3_ANSWER + "\ng3.mal\t" +
                                             GOTE_MATE3_ANSWER +
                                             "\nm1.mal\t11歩(12)　\nkings.mal\t11歩(12)　\n");
    // The answer file comes first, then the log.
    ProgramResult score = RunProgram(KAZANE_VERDO, {"answers.txt", "r.log"}, dir);
    EXPECT_EQ(score.status, 0);
    EXPECT_EQ(score.err, "");
    const std::string first = "m3.mal\t○\t" + MATE3_ANSWER + "\t";
    // The first result has no newline before it, so it is compared as a prefix; the later ones are
    // searched with a newline in front, which ties them to the start of a line.
    EXPECT_EQ(score.out.substr(0, first.size()), first);
    EXPECT_NE(score.out.find("\ng3.mal\t○\t" + GOTE_MATE3_ANSWER + "\t"), std::string::npos);
    EXPECT_NE(score.out.find("\nm1.mal\t×\t"), std::string::npos);
    EXPECT_NE(score.out.find("\nkings.mal\t×\t不詰み　　\t"), std::string::npos);
    // m3 and g3 are right, m1 and kings wrong. 不詰み against a listed move counts as a mistake and
    // not as undecided, hence the zero.
    EXPECT_NE(score.out.find("正解数：2\n間違い：2\n不明数：0\n"), std::string::npos);
}

TEST(Batch, SideNotToMoveInCheckIsReportedAndSkippedByEverySolverAndBenchmark) {
    const struct {
        const char* what;
        std::string diagram;
    } positions[] = {
        {"kings side by side", Diagram({" ・ ・ ・ ・v玉 ・ ・ ・ ・", " ・ ・ ・ ・ 玉 ・ ・ ・ ・"})},
        {"gote king on a sente rook's file",
         Diagram({" ・ ・ ・ ・v玉 ・ ・ ・ ・", "", "", "", " ・ ・ ・ ・ 飛 ・ ・ ・ ・", "", "", "",
                  " 玉 ・ ・ ・ ・ ・ ・ ・ ・"})},
        {"gote to move, sente king under a gote gold",
         Diagram({"v玉 ・ ・ ・ ・ ・ ・ ・ ・", "", "", "", "", "", "", " ・ ・ ・ ・v金 ・ ・ ・ ・",
                  " ・ ・ ・ ・ 玉 ・ ・ ・ ・"},
                 "TEBAN=GOTE\n")},
    };
    const std::string report =
        "bad.mal: not a legal problem, the side not to move is in check; skipped\n";
    for (const auto& p : positions) {
        std::string dir = MakeTempDirectory();
        WriteFileBytes(dir + "/bad.mal", p.diagram);
        Copy(MATE1, dir, "m1.mal");
        for (const char* solver : {"-D4", "-D2"}) {
            // A log of its own for each solver, such as r-D4.log, so that the four lines counted
            // below come from one run.
            const std::string log = std::string("r") + solver + ".log";
            ProgramResult run = Kazane({solver, "-L", "4", "-o", log, "bad.mal", "m1.mal"}, dir);
            const std::string label = std::string(p.what) + " " + solver;
            EXPECT_EQ(run.status, 0) << label;
            // The whole error output is compared: with four orientations asked for, the report
            // still appears once and not four times.
            EXPECT_EQ(run.err, report) << label;
            // The position is well formed and loads; it is refused afterwards, and the next
            // problem's load message follows directly with no search output between.
            EXPECT_NE(run.out.find("読込み成功！[bad.mal]\n読込み成功！[m1.mal]\n"),
                      std::string::npos)
                << label;
            // No mate is written for it: the log holds the next problem's four lines only.
            std::vector<std::string> lines = Lines(ReadFileBytes(dir + "/" + log));
            ASSERT_EQ(lines.size(), 4u) << label;
            for (const std::string& line : lines) EXPECT_EQ(line.substr(0, 7), "m1.mal\t") << label;
        }
        // The benchmarks get no second problem, so nothing is left to run after the skip and the
        // status is 1, where the solver runs above go on and end with 0.
        for (const char* benchmark : {"-M1", "-M0", "-B"}) {
            ProgramResult run = Kazane({benchmark, "bad.mal"}, dir);
            const std::string label = std::string(p.what) + " " + benchmark;
            EXPECT_EQ(run.status, 1) << label;
            EXPECT_EQ(run.err, report) << label;
            EXPECT_EQ(Count(run.out, "teNum"), 0) << label;
            EXPECT_EQ(Count(run.out, "evalBona"), 0) << label;
        }
    }
}

TEST(Batch, ListLineWithANulIsSkippedAloneAndTheNextLineKept) {
    using namespace std::string_literals;
    std::string dir = MakeTempDirectory();
    Copy(MATE1, dir, "m1.mal");
    Copy(MATE3, dir, "m3.mal");
    // The NUL lines sit right before the problems; a "#" line is a comment whatever it holds.
    WriteFileBytes(dir + "/list.txt", "m1\0.mal\nm1.mal\n#a\0b\n\0\r\nm3.mal\nm1.mal\r\0x\n"s);
    ProgramResult run = Kazane({"-o", "r.log", "@list.txt"}, dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "m1...: problem name holds a NUL byte, skipped\n"
                       "...: problem name holds a NUL byte, skipped\n");
    EXPECT_EQ(Count(run.out, "読込み成功！"), 3);
    std::vector<std::string> log = Lines(ReadFileBytes(dir + "/r.log"));
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].substr(0, 7), "m1.mal\t");
    ExpectLogLine(log[1], "m3.mal", MATE3_ANSWER);
    EXPECT_EQ(log[2].substr(0, 7), "m1.mal\t");
}

namespace {

// A relative path of exactly `length` bytes to a copy of the mate in one, in directories of at
// most 200-byte names.
std::string PathOfLength(const std::string& dir, size_t length) {
    std::string path;
    // 7 bytes are kept for "/m1.mal" and 201 for one long directory with its slash. For 444 the
    // loop runs twice (402 bytes), and an "e" directory of 444 - 402 - 7 = 35 bytes fills the gap.
    // The length must be at least 8, or no byte is left for that directory.
    while (length - path.size() > 7 + 201) {
        path += std::string(200, 'd') + "/";
        // Each level is made before the next one below it. The result is not checked, because a
        // second call with another length finds the "d" directories already there.
        mkdir((dir + "/" + path).c_str(), 0700);
    }
    path += std::string(length - path.size() - 7, 'e') + "/";
    mkdir((dir + "/" + path).c_str(), 0700);
    path += "m1.mal";
    Copy(MATE1, dir, path);
    return path;
}

}  // namespace

TEST(Batch, NamesThatWouldBreakTheLogAreRefusedAndTheNextSolved) {
    std::string dir = MakeTempDirectory();
    Copy(MATE1, dir, "m1.mal");
    Copy(MATE1, dir, "#m1.mal");
    const std::string longest = PathOfLength(dir, 444), tooLong = PathOfLength(dir, 445);
    const struct {
        std::string name;
        std::string reason;
    } refused[] = {
        {"a\tb.mal", "holds a tab or a line end, which would break its result-log line"},
        {"a\nb.mal", "holds a tab or a line end, which would break its result-log line"},
        {"a\rb.mal", "holds a tab or a line end, which would break its result-log line"},
        {"#m1.mal", "starts with \"#\", which would make its result-log line a comment"},
        {tooLong, "longer than 444 bytes, too long for a result-log line"},
    };
    for (const auto& c : refused) {
        const std::string log = "r" + std::to_string(&c - refused) + ".log";
        ProgramResult run = Kazane({"-o", log, c.name, "m1.mal"}, dir);
        EXPECT_EQ(run.status, 1) << c.reason;
        EXPECT_EQ(run.err, c.name.substr(0, 40) + "...: problem name " + c.reason + ", skipped\n");
        EXPECT_EQ(Count(run.out, "読込み成功！"), 1) << c.reason;
        std::vector<std::string> lines = Lines(ReadFileBytes(dir + "/" + log));
        ASSERT_EQ(lines.size(), 1u) << c.reason;
        EXPECT_EQ(lines[0].substr(0, 7), "m1.mal\t");
    }
    // Without a result log the names harm nothing and are kept.
    ProgramResult console = Kazane({tooLong, "#m1.mal"}, dir);
    EXPECT_EQ(console.status, 0);
    EXPECT_EQ(console.err, "");
    EXPECT_EQ(Count(console.out, "読込み成功！"), 2);

    // The longest name that is taken gives a line verdo reads whole, and so does the widest line
    // the bound allows for: 510 bytes before the line end.
    ProgramResult run = Kazane({"-o", "long.log", longest}, dir);
    ASSERT_EQ(run.status, 0);
    const std::string line = Lines(ReadFileBytes(dir + "/long.log")).at(0);
    const std::string answer = line.substr(longest.size() + 1, 10);
    const std::string widest =
        longest + "\t" + answer + "\t9999999999.999999\t0\t4294967295\t9999999999999999.999999";
    ASSERT_EQ(widest.size(), 510u);
    WriteFileBytes(dir + "/widest.log", widest + "\n");
    WriteFileBytes(dir + "/answers.txt", "m1.mal\t" + answer + "\n");
    for (const char* log : {"long.log", "widest.log"}) {
        ProgramResult score = RunProgram(KAZANE_VERDO, {"answers.txt", log}, dir);
        EXPECT_EQ(score.status, 0) << log;
        EXPECT_EQ(score.err, "") << log;
        EXPECT_NE(score.out.find("正解数：1\n間違い：0\n"), std::string::npos) << log;
    }
}
