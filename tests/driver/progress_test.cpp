// The progress line counts the problems of a run before solving them; it must never take input
// that the batch cannot read again. Standard error is a terminal and standard output is not, so
// the line is wanted.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "run_program.h"

namespace {

const std::string CORPUS = std::string(KAZANE_TEST_DATA) + "/corpus/";

// Writes bytes into the FIFO at path once a reader opens it, from a process of its own.
pid_t FeedFifo(const std::string& path, const std::string& bytes) {
    if (mkfifo(path.c_str(), 0600) != 0) return -1;
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(path.c_str(), O_WRONLY);
        const bool ok = fd >= 0 && write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
        _exit(ok ? 0 : 1);
    }
    return pid;
}

void EndFeeder(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGKILL);  // still waiting for a reader when the run never opened its FIFO
    waitpid(pid, nullptr, 0);
}

}  // namespace

TEST(Progress, ListsAndPositionsThatCannotBeReadTwiceAreSolvedWhole) {
    const std::string dir = MakeTempDirectory();
    WriteFileBytes(dir + "/m1.mal", ReadFileBytes(CORPUS + "nshogi_mate01/0001.mal"));
    WriteFileBytes(dir + "/m3.mal", ReadFileBytes(CORPUS + "gts/gts-09300d8d51d8.mal"));
    const std::string sfens = "7nk/9/7GP/9/9/9/9/9/9 b - 1\n4k4/9/4P4/9/9/9/9/9/9 b G 1\n";
    WriteFileBytes(dir + "/fifo-named.lst", "m1.mal\npipe.sfen\nm3.mal\n");
    WriteFileBytes(dir + "/plain.sfen", sfens);
    WriteFileBytes(dir + "/plain.lst", "m1.mal\nplain.sfen\nm3.mal\n");
    const std::vector<std::string> twoMal = {"m1.mal", "m3.mal"};
    const std::vector<std::string> withPositions = {"m1.mal", "pipe.sfen:1", "pipe.sfen:2",
                                                    "m3.mal"};
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string standardInput;
        const char* fifo;  // fed with fifoBytes
        std::string fifoBytes;
        std::vector<std::string> logNames;
    } cases[] = {
        {"list on a pipe", {"@/dev/stdin"}, "m1.mal\nm3.mal\n", nullptr, "", twoMal},
        {"list in a FIFO", {"@list.fifo"}, "", "list.fifo", "m1.mal\nm3.mal\n", twoMal},
        {".sfen FIFO argument",
         {"m1.mal", "pipe.sfen", "m3.mal"},
         "",
         "pipe.sfen",
         sfens,
         withPositions},
        {".sfen FIFO in a list", {"@fifo-named.lst"}, "", "pipe.sfen", sfens, withPositions},
        // Regular files are counted, then read again from where they stood.
        {"regular list and .sfen",
         {"@plain.lst"},
         "",
         nullptr,
         "",
         {"m1.mal", "plain.sfen:1", "plain.sfen:2", "m3.mal"}},
    };
    for (const auto& c : cases) {
        unlink((dir + "/r.log").c_str());
        unlink((dir + "/list.fifo").c_str());
        unlink((dir + "/pipe.sfen").c_str());
        const pid_t feeder = c.fifo != nullptr ? FeedFifo(dir + "/" + c.fifo, c.fifoBytes) : 0;
        ASSERT_GE(feeder, 0) << c.what;
        RunSettings settings;
        settings.standardInput = c.standardInput;
        settings.standardErrorTerminal = true;
        settings.watchdogSeconds = 120;  // a run that waits on a FIFO emptied by the count
        std::vector<std::string> args = {"-o", "r.log"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ProgramResult run = RunProgram(KAZANE_PROGRAM, args, dir, settings);
        EndFeeder(feeder);
        EXPECT_EQ(run.status, 0) << c.what;
        EXPECT_EQ(run.err, "") << c.what;
        std::vector<std::string> names;
        for (const std::string& line : Lines(ReadFileBytes(dir + "/r.log")))
            names.push_back(line.substr(0, line.find('\t')));
        EXPECT_EQ(names, c.logNames) << c.what;
    }
}
