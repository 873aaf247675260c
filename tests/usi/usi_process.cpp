/*
 * Starts a child program with its standard input and output on two pipes and exchanges lines with
 * it, each read bounded by a deadline. Bytes from the child gather in pending_ until ReadLine cuts
 * a whole line from them; ReadUntil and ReadFor loop over ReadLine. Wait collects the exit status
 * once and keeps it, and the destructor closes the input before waiting.
 */
#include "usi_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

long NowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    // Whole milliseconds, the rest cut off: 12 s and 345678901 ns give 12345.
    return long(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

UsiProcess::UsiProcess(const std::string& program, const std::string& errorFile) {
    int toEngine[2], fromEngine[2];
    if (pipe(toEngine) != 0 || pipe(fromEngine) != 0) abort();
    pid_ = fork();
    if (pid_ == 0) {
        dup2(toEngine[0], 0);
        dup2(fromEngine[1], 1);
        if (!errorFile.empty()) {
            const int error = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (error < 0) _exit(126);
            dup2(error, 2);
            close(error);
        }
        // The copies on 0 and 1 stay open. Were toEngine[1] left open here, the child would hold
        // its own input's write end and never see it end.
        close(toEngine[0]);
        close(toEngine[1]);
        close(fromEngine[0]);
        close(fromEngine[1]);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(toEngine[0]);
    close(fromEngine[1]);
    in_ = toEngine[1];
    out_ = fromEngine[0];
}

UsiProcess::~UsiProcess() {
    CloseInput();
    if (Wait(3000) == -1) Wait(0);
    if (out_ >= 0) close(out_);
}

void UsiProcess::Send(const std::string& line) {
    if (in_ < 0) return;
    std::string bytes = line + "\n";
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(in_, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return;  // the engine has gone; the reads will tell
        done += size_t(n);
    }
}

void UsiProcess::CloseInput() {
    if (in_ >= 0) close(in_);
    in_ = -1;
}

bool UsiProcess::ReadLine(std::string* line, int timeoutMs) {
    const long end = NowMs() + timeoutMs;
    for (;;) {
        // Buffered text comes before the deadline and the closed output, so lines already received
        // are returned even with a timeout of 0. A last piece without a newline is never returned.
        size_t newline = pending_.find('\n');
        if (newline != std::string::npos) {
            *line = pending_.substr(0, newline);
            pending_.erase(0, newline + 1);
            transcript_.push_back(*line);
            return true;
        }
        if (out_ < 0) return false;
        long left = end - NowMs();
        if (left < 0) return false;
        pollfd p{out_, POLLIN, 0};
        // A timeout or an interrupted poll goes round again, where the time left decides.
        if (poll(&p, 1, int(left)) <= 0) continue;
        char buffer[4096];
        ssize_t n = read(out_, buffer, sizeof(buffer));
        if (n <= 0) {
            close(out_);
            out_ = -1;
            continue;
        }
        pending_.append(buffer, size_t(n));
    }
}

bool UsiProcess::ReadUntil(const std::string& prefix, int timeoutMs, std::string* found,
                           std::vector<std::string>* before) {
    const long end = NowMs() + timeoutMs;
    std::string line;
    // One deadline covers all the lines: of 1000 ms, a first line after 300 leaves 700 for the
    // next.
    while (ReadLine(&line, int(end - NowMs() > 0 ? end - NowMs() : 0))) {
        if (line.compare(0, prefix.size(), prefix) == 0) {
            *found = line;
            return true;
        }
        if (before) before->push_back(line);
    }
    return false;
}

std::vector<std::string> UsiProcess::ReadFor(int timeoutMs) {
    const long end = NowMs() + timeoutMs;
    std::vector<std::string> lines;
    std::string line;
    while (ReadLine(&line, int(end - NowMs() > 0 ? end - NowMs() : 0))) lines.push_back(line);
    return lines;
}

int UsiProcess::Wait(int timeoutMs) {
    if (pid_ < 0) return -1;
    // A child can be reaped only once, so later calls return the kept status.
    if (!ended_) {
        const long end = NowMs() + timeoutMs;
        int wstatus = 0;
        for (;;) {
            pid_t r = waitpid(pid_, &wstatus, WNOHANG);
            if (r == pid_) break;
            // Tested after waitpid, so Wait(0) still gets the status of a child that has already
            // ended.
            if (NowMs() >= end) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &wstatus, 0);
                ended_ = true;
                status_ = -1;
                return -1;
            }
            usleep(5000);
        }
        ended_ = true;
        status_ = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -2;
    }
    return status_;
}
