/*
 * Claims the protocol stream before anything else runs, then returns UsiMain's status as the exit
 * code.
 */
#include <cstdio>

#include "channel.h"
#include "engine.h"

int main() {
    FILE* protocol = TakeStandardOutput();
    if (protocol == nullptr) {
        fprintf(stderr, "kazane-usi: cannot set up standard output\n");
        return 1;
    }
    return UsiMain(stdin, protocol);
}
