// Files written whole, for the -p records that worker processes write side by side: whoever
// looks at a record's name sees no file or a complete one, never a part of one, and a record
// never replaces another unless asked to.
#ifndef KAZANE_DRIVER_SOLUTION_RECORD_FILE_H
#define KAZANE_DRIVER_SOLUTION_RECORD_FILE_H

#include <cstddef>

// Room for a path handled here, its terminating NUL included.
constexpr size_t RECORD_FILE_PATH_SIZE = 4096;

// Creates the folder path and each missing folder above it. False, errno telling why, when one
// cannot be made, a part of the path is no folder, or the path does not fit.
bool MakeFolders(const char* path);

// Creates the folders above path as MakeFolders does.
bool MakeParentFolders(const char* path);

// Whether a file can be created in the existing folder path (it is tried, and nothing is left);
// false, errno telling why, when not.
bool CanCreateFilesIn(const char* path);

// Writes size bytes as the file path: into a new file beside it, which takes the name once every
// byte has reached it. With replace, a file of that name is replaced in one step; without, one is
// left as it is and the result is false with errno EEXIST. False, errno telling why and nothing
// left behind, when the folder does not exist or a write fails (a full disk).
bool WriteWholeFile(const char* path, const void* bytes, size_t size, bool replace);

#endif  // KAZANE_DRIVER_SOLUTION_RECORD_FILE_H
