// The console under -u (UTF-8 on standard output and standard error) and -q (one line per
// solved orientation and the totals), and the progress line's estimate of the time left.
#include <gtest/gtest.h>
#include <iconv.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "base/output.h"
#include "driver/batch/progress.h"
#include "run_program.h"

namespace {

const std::string CORPUS = std::string(KAZANE_TEST_DATA) + "/corpus/";

ProgramResult Kazane(const std::vector<std::string>& args, const std::string& dir) {
    return RunProgram(KAZANE_PROGRAM, args, dir);
}

void Copy(const std::string& corpusFile, const std::string& dir, const std::string& name) {
    const std::string bytes = ReadFileBytes(CORPUS + corpusFile);
    ASSERT_FALSE(bytes.empty()) << corpusFile;
    WriteFileBytes(dir + "/" + name, bytes);
}

// Shift_JIS as the system's SHIFT_JIS table reads it, one character at a time, with ASCII
// kept as ASCII; a byte that starts no character is kept too.
std::string ShiftJisToUtf8(const std::string& bytes) {
    iconv_t cd = iconv_open("UTF-8", "SHIFT_JIS");
    EXPECT_NE(cd, iconv_t(-1));
    std::string utf8;
    for (size_t i = 0; i < bytes.size();) {
        const unsigned char c = bytes[i];
        if (c < 0x80) {
            utf8 += char(c);
            ++i;
            continue;
        }
        const bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
        size_t n = lead && i + 1 < bytes.size() ? 2 : 1;
        char in[2] = {bytes[i], n == 2 ? bytes[i + 1] : '\0'};
        char out[8];
        char* from = in;
        char* to = out;
        size_t left = n, room = sizeof(out);
        if (iconv(cd, &from, &left, &to, &room) == size_t(-1)) {
            utf8 += char(c);
            n = 1;
        } else {
            utf8.append(out, size_t(to - out));
        }
        i += n;
    }
    iconv_close(cd);
    return utf8;
}

bool IsUtf8(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = text[i];
        const size_t n = c < 0x80                 ? 1
                         : c >= 0xC2 && c <= 0xDF ? 2
                         : c >= 0xE0 && c <= 0xEF ? 3
                         : c >= 0xF0 && c <= 0xF4 ? 4
                                                  : 0;
        if (n == 0 || i + n > text.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

// Times, speeds and the processor masks differ from run to run; node counts do not. The board
// core's trace lines come once per process, so once per worker under -j: they are left out.
std::string MaskRunDependent(const std::string& text) {
    static const std::regex patterns[] = {
        std::regex("knpos\\[[12]\\]=[^\n]*\n"),
        std::regex("[0-9]+\\.[0-9]{4}s"),
        std::regex("[0-9]+\\.[0-9]{6} knps"),
        std::regex("[0-9]+ nps"),
        std::regex("ProcessMask=[0-9]+, SystemMask=[0-9]+"),
        std::regex("\t[0-9]+\\.[0-9]{6}\t0\t([0-9]+)\t[0-9]+\\.[0-9]{6}")};
    static const char* const masks[] = {
        "", "#s", "# knps", "# nps", "ProcessMask=#", "\t#\t0\t$1\t#"};
    std::string masked = text;
    for (size_t i = 0; i < sizeof(masks) / sizeof(masks[0]); ++i)
        masked = std::regex_replace(masked, patterns[i], masks[i]);
    return masked;
}

std::vector<std::string> Fields(const std::string& line, char separator) {
    std::vector<std::string> fields;
    size_t at = 0;
    for (size_t next; (next = line.find(separator, at)) != std::string::npos; at = next + 1)
        fields.push_back(line.substr(at, next - at));
    fields.push_back(line.substr(at));
    return fields;
}

// Runs body in a child process whose standard output and standard error go to two files, and
// gives what they received: the console streams are process-wide.
std::pair<std::string, std::string> InChild(void (*body)()) {
    FILE* out = tmpfile();
    FILE* err = tmpfile();
    fflush(stdout);
    fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fileno(out), STDOUT_FILENO);
        dup2(fileno(err), STDERR_FILENO);
        body();
        _exit(CloseOutput(stdout) ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    auto slurp = [](FILE* f) {
        std::string bytes;
        rewind(f);
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof(buffer), f)) > 0;) bytes.append(buffer, n);
        fclose(f);
        return bytes;
    };
    return {slurp(out), slurp(err)};
}

}  // namespace

// The converting streams, fed one byte per write so that every two-byte character is cut in
// two: ASCII (a backslash and a tilde among it) stays, half-width kana and kanji convert, bytes
// that are no Shift_JIS pass unchanged, text written before -u stays as it was, a worker's
// bytes pass as they are, and a lead byte at the very end comes out at the close.
TEST(Utf8Console, ConvertsWhatIsWrittenByteByByte) {
    auto [out, err] = InChild([] {
        Print("%s", "前\n");
        if (!UseUtf8Console()) _exit(2);
        setvbuf(stdout, nullptr, _IONBF, 0);
        const char text[] = "詰み 1手\\~ｱ\xFF\x81.";
        for (const char* p = text; *p; ++p) Print("%c", *p);
        FPrint(stdout, "%s", "　！\n");
        WriteConsoleBytes(stdout, u8"済\n", sizeof(u8"済\n") - 1);
        fprintf(stderr, "未実装\n");
        MuteConsole(true);
        Print("%s", "消える");
        FPrint(stdout, "%s", "消える");
        PrintUnmuted("%s", "残る\n");
        FPrint(stderr, "%s", "エラー\n");
        MuteConsole(false);
        Print("%s", "\x82");
    });
    EXPECT_EQ(out,
              std::string("前\n") + u8"詰み 1手\\~ｱ" + "\xFF\x81." + u8"　！\n済\n残る\n" + "\x82");
    EXPECT_EQ(err, std::string(u8"未実装\nエラー\n"));
}

// A run's standard output and standard error under -u are those of the default run in UTF-8,
// with one process or with workers; the result log stays Shift_JIS, byte for byte.
TEST(Utf8Console, EveryStreamOfARunIsItsShiftJisTextInUtf8) {
    const std::string dir = MakeTempDirectory();
    Copy("gts/gts-09300d8d51d8.mal", dir, "m3.mal");
    Copy("ya5m_mate03/0001.mal", dir, "g3.mal");
    WriteFileBytes(dir + "/l.sfen", "sfen 4k4/9/4P4/9/9/9/9/9/9 b G 1\nnot a position\n");
    const std::vector<std::vector<std::string>> runs = {
        {"-L", "4", "m3.mal", "missing.mal", "l.sfen", "g3.mal"},
        {"-D6", "-H", "64", "-L", "2", "m3.mal", "g3.mal"},
    };
    for (const auto& args : runs) {
        const std::string label = args[0];
        // A run with a file that cannot be read ends with status 1.
        const int status = std::find(args.begin(), args.end(), "missing.mal") != args.end();
        // The same number of processes: a -D6 worker's table holds what its own problems left.
        for (const char* jobs : {"1", "2"}) {
            std::vector<std::string> logged = {"-j", jobs, "-o", "d.log"};
            logged.insert(logged.end(), args.begin(), args.end());
            const ProgramResult plain = Kazane(logged, dir);
            ASSERT_EQ(plain.status, status) << label << plain.err;
            std::vector<std::string> utf8 = {"-u", "-j", jobs, "-o",
                                             std::string("u") + jobs + ".log"};
            utf8.insert(utf8.end(), args.begin(), args.end());
            const ProgramResult run = Kazane(utf8, dir);
            ASSERT_EQ(run.status, status) << label << run.err;
            EXPECT_EQ(MaskRunDependent(run.out), ShiftJisToUtf8(MaskRunDependent(plain.out)))
                << label << " -j " << jobs;
            EXPECT_EQ(run.err, ShiftJisToUtf8(plain.err)) << label << " -j " << jobs;
            EXPECT_TRUE(IsUtf8(run.out) && IsUtf8(run.err)) << label;
            EXPECT_EQ(MaskRunDependent(ReadFileBytes(dir + "/u" + jobs + ".log")),
                      MaskRunDependent(ReadFileBytes(dir + "/d.log")))
                << label;
            remove((dir + "/u" + jobs + ".log").c_str());
            remove((dir + "/d.log").c_str());
        }
    }
    // What the texts are, by the compiler's own UTF-8 of them.
    const ProgramResult run = Kazane({"-u", "m3.mal", "missing.mal"}, dir);
    EXPECT_NE(run.out.find(u8"読込み成功！[m3.mal]\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(u8"31歩成(32)思考時間："), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(u8"詰ハッシュ hit="), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "missing.mal: No such file or directory\n");
    const ProgramResult usage = Kazane({"-u", "-h"}, dir);
    EXPECT_EQ(usage.status, 1);
    EXPECT_NE(usage.err.find(u8"  -h                        この情報を表示する\n"),
              std::string::npos);
    EXPECT_EQ(usage.err, ShiftJisToUtf8(ReadFileBytes(KAZANE_GOLDEN "/usage.txt") +
                                        ReadFileBytes(KAZANE_GOLDEN "/usage_more.txt")));
}

// -q: one line per solved orientation with the log's answer and node count and the time, the
// totals, and none of the per-problem report; the same with workers. With -D6 the nodes are
// those of the whole solve, as its console line counts them.
TEST(QuietConsole, OneLinePerOrientationAndTheTotals) {
    const std::string dir = MakeTempDirectory();
    Copy("gts/gts-09300d8d51d8.mal", dir, "m3.mal");
    Copy("ya5m_mate03/0001.mal", dir, "g3.mal");
    Copy("musou/001.mal", dir, "long.mal");  // undecided within one second
    WriteFileBytes(dir + "/l.sfen", "sfen 4k4/9/4P4/9/9/9/9/9/9 b G 1\nnot a position\n");
    const std::vector<std::string> problems = {"m3.mal", "missing.mal", "l.sfen", "g3.mal",
                                               "long.mal"};
    std::vector<std::string> plainArgs = {"-s", "1", "-L", "2"};
    plainArgs.insert(plainArgs.end(), problems.begin(), problems.end());
    const ProgramResult plain = Kazane(plainArgs, dir);
    const std::vector<std::string> plainLines = Lines(MaskRunDependent(plain.out));
    ASSERT_GT(plainLines.size(), 7u);
    for (const char* jobs : {"1", "2"}) {
        std::vector<std::string> args = {
            "-q", "-s", "1", "-L", "2", "-j", jobs, "-o", std::string("q") + jobs + ".log"};
        args.insert(args.end(), problems.begin(), problems.end());
        const ProgramResult run = Kazane(args, dir);
        ASSERT_EQ(run.status, 1) << run.err;  // missing.mal
        EXPECT_EQ(run.err, plain.err);
        const std::vector<std::string> lines = Lines(MaskRunDependent(run.out));
        const std::vector<std::string> log = Lines(ReadFileBytes(dir + "/q" + jobs + ".log"));
        ASSERT_EQ(log.size(), 8u);
        // The start-up and run lines as they were, one line per log line, the totals.
        ASSERT_EQ(lines.size(), 7u + 8u + 1u) << run.out;
        EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 7),
                  std::vector<std::string>(plainLines.begin(), plainLines.begin() + 7));
        long mates = 0, undecided = 0;
        unsigned long long nodes = 0;
        for (size_t i = 0; i < log.size(); ++i) {
            const std::vector<std::string> logged = Fields(log[i], '\t');
            ASSERT_EQ(logged.size(), 6u) << log[i];
            EXPECT_EQ(lines[7 + i], logged[0] + "  " + logged[1] + "  #s  " + logged[4] + " nodes");
            mates += logged[1] != "不明　　　" && logged[1] != "不詰み　　";
            undecided += logged[1] == "不明　　　";
            nodes += std::stoull(logged[4]);
        }
        EXPECT_EQ(mates, 6);
        EXPECT_EQ(undecided, 2);
        EXPECT_EQ(lines.back(), "合計 8 局面: 詰み 6, 不詰み 0, 不明 2, 思考時間 #s, " +
                                    std::to_string(nodes) + " nodes");
        for (const char* reported : {"読込み", "思考時間：", "knpos", "Called time", "sizeof(Te)"})
            EXPECT_EQ(run.out.find(reported), std::string::npos) << reported;
    }

    const ProgramResult hard = Kazane({"-D6", "-H", "64", "m3.mal", "g3.mal"}, dir);
    const ProgramResult quiet = Kazane({"-q", "-D6", "-H", "64", "m3.mal", "g3.mal"}, dir);
    ASSERT_EQ(quiet.status, 0);
    std::smatch m;
    std::vector<std::string> counted;
    for (const std::string& line : Lines(hard.out))
        if (std::regex_search(line, m, std::regex("^D6: 詰み [0-9]+手, nodes=([0-9]+),")))
            counted.push_back(m[1]);
    const std::vector<std::string> lines = Lines(quiet.out);
    ASSERT_EQ(counted.size(), 2u) << hard.out;
    ASSERT_GE(lines.size(), 3u);
    EXPECT_NE(lines[lines.size() - 3].find("  " + counted[0] + " nodes"), std::string::npos);
    EXPECT_NE(lines[lines.size() - 2].find("  " + counted[1] + " nodes"), std::string::npos);
}

// The time left follows the recent rate: a batch that slows down (or speeds up) is reckoned at
// its new pace within a few seconds, where the average since the start would be far off.
TEST(Progress, TimeLeftFollowsTheRecentRate) {
    RecentRate rate;
    StartRecentRate(&rate, 1000, 0);
    EXPECT_EQ(SecondsLeft(rate, 100), 0) << "unknown before the first problem";
    long now = 1000;
    long long done = 0;
    auto run = [&](double perSecond, long ms) {  // problems at an even pace, a step each
        const long step = long(1000 / perSecond);
        for (long t = step; t <= ms; t += step) UpdateRecentRate(&rate, now + t, ++done);
        now += ms;
    };
    run(20, 30000);
    EXPECT_NEAR(PerSecond(rate), 20, 0.5);
    EXPECT_EQ(SecondsLeft(rate, 100), 5);
    EXPECT_EQ(SecondsLeft(rate, 1), 1) << "a problem left is never 0 seconds";
    EXPECT_EQ(SecondsLeft(rate, 0), 0);

    run(2, 20000);  // the problems grow harder: 600 done in 30 s, then 40 in 20 s
    EXPECT_NEAR(PerSecond(rate), 2, 0.5);
    EXPECT_NEAR(double(SecondsLeft(rate, 100)), 50, 10) << "the average would say 8";

    run(50, 20000);
    EXPECT_NEAR(PerSecond(rate), 50, 8);

    // One problem of 30 s after them: the rate falls to about its pace at once.
    UpdateRecentRate(&rate, now + 30000, ++done);
    now += 30000;
    EXPECT_LT(PerSecond(rate), 3);

    // Moments shorter than a tenth of a second are taken in with the next.
    const double before = PerSecond(rate);
    UpdateRecentRate(&rate, now + 50, ++done);
    EXPECT_EQ(PerSecond(rate), before);
    UpdateRecentRate(&rate, now + 150, ++done);
    EXPECT_GT(PerSecond(rate), before);
}
