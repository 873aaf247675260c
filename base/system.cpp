#include "system.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

const char* SystemErrorText(int error) { return strerror(error); }

bool IsDirectory(FILE* stream) {
    struct stat status;
    return fstat(fileno(stream), &status) == 0 && S_ISDIR(status.st_mode);
}

bool EndWithParent(int parent) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A parent that died between the fork and the request left the worker to another process.
    return getppid() == parent;
}
