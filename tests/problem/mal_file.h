// Test helpers: run the problem reader on bytes or files with guard zones
// around its output arrays, so that a stray write shows up without ASan too.
#ifndef KAZANE_TESTS_PROBLEM_MAL_FILE_H
#define KAZANE_TESTS_PROBLEM_MAL_FILE_H

#include <cstdio>
#include <string>
#include <vector>

struct MalResult {
    int side = -2;
    std::vector<int> cells;  // 81
    std::vector<int> hands;  // 24
    bool guards_intact = false;
    std::string reason;  // why the reader refused the file, empty when it was read
};

MalResult ReadMalStream(FILE* stream);
// Writes the bytes to a temporary file and reads it.
MalResult ReadMalText(const std::string& bytes);
// Returns false when the file cannot be opened.
bool ReadMalFile(const std::string& path, MalResult* result);
std::string FileBytes(const std::string& path);

// The diagram arrays of an SFEN, as vectors for readable comparisons.
struct SfenPosition {
    bool ok = false;
    int side = -1;
    std::vector<int> cells;
    std::vector<int> hands;
};
SfenPosition FromSfen(const std::string& sfen);

// The tab-separated fields of a line.
std::vector<std::string> TabFields(const std::string& line);

// Sorted regular files of a directory with the given extension ("" for all).
std::vector<std::string> FilesIn(const std::string& dir, const std::string& extension);

#endif
