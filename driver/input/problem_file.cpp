/*
 * Loads one problem file into cells, hands and side, and tests a finished board for legality; the
 * caller builds the Board between the two calls.
 */
#include "problem_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "base/output.h"
#include "base/system.h"
#include "board/shogi.h"
#include "problem/reader.h"

bool LoadProblemFile(const char* name, unsigned char cells[81], int hands[24], int* side) {
    FILE* stream = fopen(name, "r");
    if (stream == nullptr) {
        fprintf(stderr, "%s: %s\n", name, SystemErrorText(errno));
        return false;
    }
    ReadFailure failure;
    *side = ReadProblem(stream, cells, hands, &failure);
    // A negative side is the reader's refusal and ends the process, so a false return always means
    // the file did not open.
    if (*side < 0) {
        Print("読込み失敗！[%s]\n", name);
        fprintf(stderr, "%s: %s\n", name, failure.text);  // so that the file can be mended
        exit(1);
    }
    Print("読込み成功！[%s]\n", name);
    fclose(stream);
    return true;
}

bool IsLegalProblem(const Board& board, int side, const char* name) {
    // The XOR turns 0 into 16 and back, giving the side not to move.
    if (!board.InCheck(side ^ GOTE)) return true;
    fprintf(stderr, "%s: not a legal problem, the side not to move is in check; skipped\n", name);
    return false;
}
