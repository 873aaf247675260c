/*
 * Flushes stdout so buffered text reaches its old destination, then duplicates the descriptor
 * before dup2 points it at standard error.
 */
#include "channel.h"

#include <unistd.h>

FILE* TakeStandardOutput() {
    fflush(stdout);
    const int protocol = dup(STDOUT_FILENO);
    if (protocol < 0) return nullptr;
    FILE* stream = fdopen(protocol, "w");
    if (stream == nullptr) {
        close(protocol);
        return nullptr;
    }
    if (dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        fclose(stream);
        return nullptr;
    }
    return stream;
}
