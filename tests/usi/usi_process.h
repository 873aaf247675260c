// A running kazane-usi driven over pipes, as a GUI drives it: lines in, lines out, timeouts.
// Its standard error is the test's, so that sanitizer reports are seen, unless a file is named
// for it.
#ifndef KAZANE_TESTS_USI_USI_PROCESS_H
#define KAZANE_TESTS_USI_USI_PROCESS_H

#include <sys/types.h>

#include <string>
#include <vector>

class UsiProcess {
  public:
    explicit UsiProcess(const std::string& program, const std::string& errorFile = "");
    ~UsiProcess();  // closes the engine's input and, if it does not end, kills it
    UsiProcess(const UsiProcess&) = delete;
    UsiProcess& operator=(const UsiProcess&) = delete;

    void Send(const std::string& line);  // the newline is added
    void CloseInput();
    // The next output line within timeoutMs; false on timeout or end of output.
    bool ReadLine(std::string* line, int timeoutMs);
    // Reads until a line that starts with `prefix` (set in *found); the lines before it go to
    // *before when given. False when timeoutMs pass or the output ends first.
    bool ReadUntil(const std::string& prefix, int timeoutMs, std::string* found,
                   std::vector<std::string>* before = nullptr);
    // Every line no matching line comes within timeoutMs: the lines read meanwhile.
    std::vector<std::string> ReadFor(int timeoutMs);
    // The exit status within timeoutMs; -1 when it has not ended (it is then killed), -2 when
    // it ended by a signal.
    int Wait(int timeoutMs);
    // Every output line read so far.
    const std::vector<std::string>& Transcript() const { return transcript_; }

  private:
    pid_t pid_ = -1;
    int in_ = -1;   // the engine's standard input
    int out_ = -1;  // its standard output
    std::string pending_;
    std::vector<std::string> transcript_;
    bool ended_ = false;
    int status_ = 0;
};

// Milliseconds from a monotonic clock.
long NowMs();

#endif
