/*
 * Passes the command line unchanged to KazaneMain, whose result becomes the exit status.
 */
#include "startup.h"

int main(int argc, char** argv) { return KazaneMain(argc, argv); }
