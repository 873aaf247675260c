/*
 * Builds a record's path from the problem's name, makes the folders above it and writes the KIF
 * record there. PrepareRecordDirectory tests the folder by itself, while WriteSolutionRecord
 * passes through WriteSolutionRecordWithVariations with no variations, so naming and error reports
 * have one path. The steps hand the reason of a failure up in errno, which is read before any
 * other call can change it.
 */
#include "solution_record.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/system.h"
#include "kif_record.h"
#include "record_file.h"

namespace {

// A list position's name "file:N" (N a line number above 0) as its file and line; any other
// name is a file of its own, line 0.
int SplitListName(const char* name, char* file, size_t size) {
    const char* colon = strrchr(name, ':');
    int line = 0;
    // Nine digits at most keep atoi within int, and the size test leaves room for the NUL.
    // "a.txt:" and "a.txt:3b" fail here and stay whole names, as does "a.txt:0" at the test below.
    if (colon != nullptr && colon[1] != 0 && strspn(colon + 1, "0123456789") == strlen(colon + 1) &&
        strlen(colon + 1) <= 9 && size_t(colon - name) < size) {
        line = atoi(colon + 1);
        if (line > 0) {
            memcpy(file, name, size_t(colon - name));
            file[colon - name] = 0;
            return line;
        }
    }
    snprintf(file, size, "%s", name);
    return 0;
}

}  // namespace

bool PrepareRecordDirectory(const char* dir) {
    if (MakeFolders(dir) && CanCreateFilesIn(dir)) return true;
    fprintf(stderr, "kazane: -p %s: %s\n", dir, SystemErrorText(errno));
    return false;
}

bool WriteSolutionRecord(const char* dir, bool replace, const char* problemName,
                         const Board& start, int side, const Te* line, int length,
                         int orientation) {
    return WriteSolutionRecordWithVariations(dir, replace, problemName, start, side, line, length,
                                             orientation, false, nullptr, 0);
}

bool WriteSolutionRecordWithVariations(const char* dir, bool replace, const char* problemName,
                                       const Board& start, int side, const Te* line, int length,
                                       int orientation, bool convention,
                                       const KifVariation* variations, int count) {
    if (dir == nullptr) return false;
    char file[KIF_PATH_SIZE], path[KIF_PATH_SIZE];
    const int listLine = SplitListName(problemName, file, sizeof(file));
    if (!KifRecordPath(dir, file, listLine, path, sizeof(path))) {
        fprintf(stderr, "%s: no record: its path in %s cannot be formed\n", problemName, dir);
        return false;
    }
    // A line may be refused without errno being set. Cleared here, errno is then still 0 and the
    // message says so, instead of naming a stale error from an earlier call.
    errno = 0;
    if (MakeParentFolders(path) &&
        WriteKifRecordWithVariations(path, start, side, line, length, orientation, convention,
                                     variations, count, replace))
        return true;
    const char* why = errno == EEXIST ? "a record of that name is there (-f replaces it)"
                      : errno != 0    ? SystemErrorText(errno)
                                      : "the line was refused";
    fprintf(stderr, "%s: record not written: %s\n", path, why);
    return false;
}
