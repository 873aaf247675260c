// What else kazane asks of the operating system: error texts, what an open stream is, and a
// worker process that ends with its parent.
#ifndef KAZANE_BASE_SYSTEM_H
#define KAZANE_BASE_SYSTEM_H

#include <cstdio>

// The message of a system error number.
const char* SystemErrorText(int error);

// Whether the open stream is a directory (which opens for reading but yields no lines).
bool IsDirectory(FILE* stream);

// Has the calling process (a worker just forked from parent) killed when its parent ends, so
// that no worker outlives a parent killed outright. False when the parent has ended already,
// before the request could take effect.
bool EndWithParent(int parent);

#endif  // KAZANE_BASE_SYSTEM_H
