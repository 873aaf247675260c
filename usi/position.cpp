/*
 * Turns the argument text of a `position` command into a board, a side to move and a ply count.
 * Tokens are measured in place, never copied or terminated, so a pointer and a length travel
 * together through the parse. The start position is read and checked first, then the moves are
 * played on it in order. Each failure writes its message to the caller's buffer and returns false
 * at once, possibly with the output half updated.
 */
#include "position.h"

#include <cstdio>
#include <cstring>

#include "board/usi_move.h"
#include "problem/sfen.h"

const char* const USI_STARTPOS_SFEN =
    "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1";

static_assert(USI_ERROR_MAX >= SFEN_REASON_SIZE + 8, "an SFEN reason fits with its prefix");

namespace {

const char* SkipSpaces(const char* p) {
    while (*p == ' ' || *p == '\t') ++p;
    return p;
}

size_t TokenLength(const char* p) {
    size_t n = 0;
    while (p[n] != '\0' && p[n] != ' ' && p[n] != '\t') ++n;
    return n;
}

bool TokenIs(const char* p, size_t length, const char* word) {
    return length == strlen(word) && memcmp(p, word, length) == 0;
}

}  // namespace

bool ParsePositionCommand(const char* arguments, UsiPosition* out, char error[USI_ERROR_MAX]) {
    const char* p = SkipSpaces(arguments);
    size_t length = TokenLength(p);
    const bool startpos = TokenIs(p, length, "startpos");
    if (!startpos && !TokenIs(p, length, "sfen")) {
        snprintf(error, USI_ERROR_MAX, "position: expected startpos or sfen");
        return false;
    }
    unsigned char cells[81];
    int hands[24];
    char reason[SFEN_REASON_SIZE];
    const char* rest;
    out->side = ReadSfenPosition(startpos ? USI_STARTPOS_SFEN : p + length, cells, hands, &rest,
                                 reason);
    if (out->side < 0) {
        snprintf(error, USI_ERROR_MAX, "sfen: %s", reason);
        return false;
    }
    // For startpos the reader's end pointer lies in the constant string, so parsing must return to
    // the caller's text.
    if (startpos) rest = p + length;

    p = SkipSpaces(rest);
    length = TokenLength(p);
    // Only the sfen form takes a number; after startpos a digit falls through to the
    // unexpected-token error.
    if (!startpos && length > 0 && p[0] >= '0' && p[0] <= '9') {
        // The move number: nothing depends on it.
        for (size_t i = 0; i < length; ++i) {
            if (p[i] < '0' || p[i] > '9') {
                snprintf(error, USI_ERROR_MAX, "sfen: bad move number");
                return false;
            }
        }
        p = SkipSpaces(p + length);
        length = TokenLength(p);
    }
    if (length > 0 && !TokenIs(p, length, "moves")) {
        // The precision is needed because the token runs on into the rest of the line.
        snprintf(error, USI_ERROR_MAX, "position: unexpected '%.*s'",
                 int(length < 24 ? length : 24), p);
        return false;
    }

    out->board = Board(cells, hands);
    out->plies = 0;
    if (out->board.InCheck(out->side ^ GOTE)) {
        snprintf(error, USI_ERROR_MAX, "position: the side not to move is in check");
        return false;
    }
    if (length == 0) return true;
    // The first step skips the word "moves" itself; with nothing after it, plies stays 0.
    for (p = SkipSpaces(p + length); *p != '\0'; p = SkipSpaces(p + length)) {
        length = TokenLength(p);
        Te te;
        if (!UsiToTe(out->board, out->side, p, length, &te)) {
            // Plies counts moves already applied, so a bad third move finds 2 and reports ply 3.
            snprintf(error, USI_ERROR_MAX, "position: illegal move %.*s at ply %d",
                     int(length < 16 ? length : 16), p, out->plies + 1);
            return false;
        }
        // Each move is decoded against the board left by the previous ones, so this must precede
        // the next token.
        out->board.Move(out->side, te);
        out->side ^= GOTE;
        ++out->plies;
    }
    return true;
}
