// Runs a program in a given directory and collects its output as bytes.
#ifndef KAZANE_TESTS_DRIVER_RUN_PROGRAM_H
#define KAZANE_TESTS_DRIVER_RUN_PROGRAM_H

#include <string>
#include <vector>

struct ProgramResult {
    std::string out;
    std::string err;
    int status;  // exit status, or -1 when the program did not exit normally
};

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& directory);

// How the program is run, beyond its directory.
struct RunSettings {
    std::string standardOutput;  // a file for standard output instead of capturing it
    long fileSizeLimit = -1;     // RLIMIT_FSIZE in bytes, with SIGXFSZ ignored; -1 for none
    std::string standardInput;   // bytes for standard input, given through a pipe (< 64 KiB)
    bool standardErrorTerminal = false;  // standard error on a terminal (a pty), still captured
    unsigned watchdogSeconds = 0;  // a program still running then is killed (status -1); 0: none
};
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& directory, const RunSettings& settings);

// A problem file with the two kings alone: no check at all.
extern const char* const KINGS_ONLY_DIAGRAM;

// A problem file with the given board rows (the nine cells after the "|", each " ・", " 玉",
// "v玉" and so on; a missing or empty row is empty) and the given text after the diagram.
std::string Diagram(const std::vector<std::string>& rows, const std::string& after = "");

// A fresh empty directory under the system's temporary directory.
std::string MakeTempDirectory();
std::string ReadFileBytes(const std::string& path);
// The path of an executable found on PATH, or "" when there is none.
std::string FindOnPath(const char* program);
// The lines of text without their line ends; an unterminated last line counts too.
std::vector<std::string> Lines(const std::string& text);
void WriteFileBytes(const std::string& path, const std::string& bytes);

// Runs a node script of `tools` (tests/tools) on the files, in that folder. False, with *skip
// saying why, when node is missing or the script exits with 77 (its packages are missing, or
// node cannot decode Shift_JIS): the test is then to be skipped.
bool RunNodeTool(const std::string& tools, const char* script,
                 const std::vector<std::string>& files, ProgramResult* result, std::string* skip);

#endif
