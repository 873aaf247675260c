/*
 * Forks a child for each run, points its standard streams at temporary files, a pipe or a
 * pseudo-terminal, waits for it and returns the collected bytes with its status. The run is also
 * recorded as text with a test listener, which clears its records when a test starts and prints
 * them if that test fails. Setup failures checked in the parent abort the whole test process,
 * while those in the child end it with status 127, which the caller sees as an ordinary result.
 * The other helpers prepare input files and directories or take output apart, and the node runner
 * goes through the same path as every other run.
 */
#include "run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

std::string Slurp(FILE* file) {
    std::string bytes;
    char buffer[4096];
    size_t n;
    // The child writes through a duplicate of this descriptor, and duplicates share one file
    // offset, so without the rewind reading would start where the output ends.
    rewind(file);
    while ((n = fread(buffer, 1, sizeof(buffer), file)) > 0) bytes.append(buffer, n);
    return bytes;
}

// A pseudo-terminal for standard error: its master end, non-blocking, and the slave's name.
int OpenTerminal(std::string* slave) {
    // O_NOCTTY keeps the terminal from becoming the controlling one. The slave can be opened only
    // after grantpt and unlockpt.
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) abort();
    *slave = ptsname(master);
    // Drain relies on this: with nothing to read, a blocking master would hold it up while the
    // program is silent.
    fcntl(master, F_SETFL, O_NONBLOCK);
    return master;
}

// Takes what is there now and returns. An empty non-blocking master makes read fail, which ends
// the loop just as an end of file does, so the function can be called again for later output.
void Drain(int master, std::string* bytes) {
    char buffer[4096];
    for (ssize_t n; (n = read(master, buffer, sizeof(buffer))) > 0;)
        bytes->append(buffer, size_t(n));
}

// The start and the end of a long output, for a failure message.
std::string Excerpt(const std::string& bytes) {
    constexpr size_t kEnds = 1500;
    // Up to 3000 bytes are shown whole. Of 5000 bytes, the first and last 1500 are kept and the
    // middle line says 2000. The cuts fall on bytes, so a multi-byte character may be split.
    if (bytes.size() <= 2 * kEnds) return bytes;
    return bytes.substr(0, kEnds) + "\n[... " + std::to_string(bytes.size() - 2 * kEnds) +
           " bytes ...]\n" + bytes.substr(bytes.size() - kEnds);
}

// Every run of a test, printed when the test fails: the command, its status and its output,
// which is what the test's checks compared, whichever check it was.
class RunReport : public ::testing::EmptyTestEventListener {
  public:
    void Add(const std::string& run) { runs_.push_back(run); }

  private:
    void OnTestStart(const ::testing::TestInfo&) override { runs_.clear(); }
    void OnTestEnd(const ::testing::TestInfo& test) override {
        if (test.result() == nullptr || !test.result()->Failed()) return;
        for (const std::string& run : runs_) printf("%s", run.c_str());
        fflush(stdout);
    }
    std::vector<std::string> runs_;
};

RunReport* Report() {
    // Built on the first call, so it does not matter which static initializer asks for it first.
    static RunReport* report = [] {
        RunReport* r = new RunReport;  // the listener list owns it
        ::testing::UnitTest::GetInstance()->listeners().Append(r);
        return r;
    }();
    return report;
}
// The initializer is there for its side effect: the listener joins the list before main starts the
// tests, not in the middle of the first test that runs a program.
const bool kReportRegistered = Report() != nullptr;

// When standard output was sent to a file of the caller's, result.out is empty and the record
// shows it so.
void RecordRun(const std::string& program, const std::vector<std::string>& args,
               const std::string& directory, const ProgramResult& result) {
    std::string run = "[ run      ] " + program;
    for (const std::string& a : args) run += " '" + a + "'";
    run += "\n  in " + directory + ", status " + std::to_string(result.status) + "\n";
    run += "  --- standard output:\n" + Excerpt(result.out) + "\n";
    run += "  --- standard error:\n" + Excerpt(result.err) + "\n";
    Report()->Add(run);
}

}  // namespace

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& directory) {
    return RunProgram(program, args, directory, RunSettings());
}

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& directory, const RunSettings& settings) {
    // Files, unlike pipes, never fill up and block the program, so the parent can wait for its end
    // before reading them. They vanish when closed.
    FILE* out = tmpfile();
    FILE* err = tmpfile();
    std::string slave;
    const int master = settings.standardErrorTerminal ? OpenTerminal(&slave) : -1;
    // A value of -1 stands for no pipe; the program then inherits the standard input of the test
    // process.
    int input[2] = {-1, -1};
    if (!settings.standardInput.empty() && pipe(input) != 0) abort();
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) {
        // Done first, so a relative program path or output file is looked up from the given
        // directory. _exit leaves without running the exit handlers copied from the test process.
        if (chdir(directory.c_str()) != 0) _exit(127);
        dup2(fileno(out), 1);
        dup2(fileno(err), 2);
        if (master >= 0) {
            close(master);
            const int terminal = open(slave.c_str(), O_RDWR | O_NOCTTY);
            termios raw;
            if (terminal < 0 || tcgetattr(terminal, &raw) != 0) _exit(127);
            cfmakeraw(&raw);  // the bytes as written, with no CR added before each LF
            if (tcsetattr(terminal, TCSANOW, &raw) != 0 || dup2(terminal, 2) < 0) _exit(127);
        }
        if (input[0] >= 0) {
            dup2(input[0], 0);
            close(input[0]);
            // If the child kept this write end, the program would hold its own input open and
            // never reach end of file.
            close(input[1]);
        }
        // A pending alarm survives execv. Its signal kills a program that does not handle it,
        // which the parent reports as -1.
        if (settings.watchdogSeconds > 0) alarm(settings.watchdogSeconds);
        if (!settings.standardOutput.empty()) {
            // Opened without O_CREAT, so the file must exist already, as a device does. It
            // replaces the temporary file on descriptor 1.
            int file = open(settings.standardOutput.c_str(), O_WRONLY);
            if (file < 0 || dup2(file, 1) < 0) _exit(127);
        }
        if (settings.fileSizeLimit >= 0) {
            // An ignored signal stays ignored across execv. The limit holds for each regular file
            // the program writes, its captured output included.
            signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead
            rlimit limit = {rlim_t(settings.fileSizeLimit), rlim_t(settings.fileSizeLimit)};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // Reached only when execv fails, since a successful call does not return.
        _exit(127);
    }
    if (input[0] >= 0) {
        close(input[0]);
        const std::string& bytes = settings.standardInput;
        // All input is written before any output is read, so it has to fit the pipe's buffer.
        // Closing the write end afterwards gives the program its end of file.
        if (write(input[1], bytes.data(), bytes.size()) != ssize_t(bytes.size())) abort();
        close(input[1]);
    }
    int wstatus = 0;
    std::string terminalBytes;
    if (master >= 0) {
        // The terminal is read while the program runs, so that it never waits on a full one.
        while (waitpid(pid, &wstatus, WNOHANG) == 0) {
            pollfd ready = {master, POLLIN, 0};
            // Wakes on output or after 50 ms, so the end of a silent program is noticed soon
            // without a busy loop.
            poll(&ready, 1, 50);
            Drain(master, &terminalBytes);
        }
        // Picks up what the program wrote between the last drain and its end.
        Drain(master, &terminalBytes);
        close(master);
    } else {
        waitpid(pid, &wstatus, 0);
    }
    ProgramResult result;
    result.out = Slurp(out);
    result.err = master >= 0 ? terminalBytes : Slurp(err);
    // A program ended by a signal has no exit status and gets -1.
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    fclose(out);
    fclose(err);
    RecordRun(program, args, directory, result);
    return result;
}

const char* const KINGS_ONLY_DIAGRAM =
    "後手の持駒：なし\n"
    "  ９ ８ ７ ６ ５ ４ ３ ２ １\n"
    "+---------------------------+\n"
    "| ・ ・ ・ ・v玉 ・ ・ ・ ・|一\n"
    "| ・ ・ ・ ・ ・ ・ ・ ・ ・|二\n"
    "| ・ ・ ・ ・ ・ ・ ・ ・ ・|三\n"
    "| ・ ・ ・ ・ ・ ・ ・ ・ ・|四\n"
    "| ・ ・ ・ ・ ・ ・ ・ ・ ・|五\n"
    "| ・ ・ ・ ・ ・ ・ ・ ・ ・|六\n"
    "| ・ ・ ・ ・ ・ ・ ・ ・ ・|七\n"
    "| ・ ・ ・ ・ ・ ・ ・ ・ ・|八\n"
    "| ・ ・ ・ ・ 玉 ・ ・ ・ ・|九\n"
    "+---------------------------+\n"
    "先手の持駒：なし\n";

// The first row is rank 一, and rows past the ninth are ignored. A given row is used as it is,
// without padding: {"", r} yields nine empty cells for 一, then r for 二.
std::string Diagram(const std::vector<std::string>& rows, const std::string& after) {
    static const char* const rankNames[9] = {"一", "二", "三", "四", "五", "六", "七", "八", "九"};
    std::string text = "後手の持駒：なし\n+---------------------------+\n";
    for (size_t rank = 0; rank < 9; ++rank) {
        const bool given = rank < rows.size() && !rows[rank].empty();
        std::string cells = given ? rows[rank] : "";
        if (!given)
            for (int file = 0; file < 9; ++file) cells += " ・";
        text += "|" + cells + "|" + rankNames[rank] + "\n";
    }
    return text + "+---------------------------+\n先手の持駒：なし\n" + after;
}

std::string MakeTempDirectory() {
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/kazane-test-XXXXXX";
    // mkdtemp overwrites the X characters in place, so it needs a writable, zero-terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    if (mkdtemp(name.data()) == nullptr) abort();
    return std::string(name.data());
}

std::string FindOnPath(const char* program) {
    const char* path = getenv("PATH");
    std::stringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        // An empty PATH entry means the current directory.
        std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

// A file that cannot be opened gives "", the same as an empty one, so a caller that must tell them
// apart has to check for existence itself.
std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Replaces earlier contents. The stream closes on return, so a program run next sees all the
// bytes.
void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // "a\n\nb" gives "a", "" and "b", while "a\n" gives just "a".
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// The script runs in the tools folder, so relative file names are resolved there. Statuses other
// than 77, failures included, return true and are left for the caller to check.
bool RunNodeTool(const std::string& tools, const char* script,
                 const std::vector<std::string>& files, ProgramResult* result, std::string* skip) {
    const std::string node = FindOnPath("node");
    if (node.empty()) {
        *skip = "node is not installed";
        return false;
    }
    std::vector<std::string> args = {tools + "/" + script};
    args.insert(args.end(), files.begin(), files.end());
    *result = RunProgram(node, args, tools);
    if (result->status == 77) {
        *skip = result->out;
        return false;
    }
    return true;
}
