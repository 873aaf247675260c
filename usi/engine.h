// kazane-usi: the hard-problem mate solver behind the USI protocol that shogi GUIs speak.
#ifndef KAZANE_USI_ENGINE_H
#define KAZANE_USI_ENGINE_H

#include <cstdio>

// Longest command line read; a longer one is refused whole with an info string.
constexpr int USI_LINE_MAX = 65536;

// Reads commands from `in` and answers on `out`, a line at a time and flushed, until `quit` or
// the end of the input. The search runs in a thread of its own so that `stop` is heard at once.
// Gives the exit status.
int UsiMain(FILE* in, FILE* out);

#endif  // KAZANE_USI_ENGINE_H
