// Reader of one SFEN position, the form in which large problem sets are published: one
// position per line, such as "position sfen 8k/8G/9/9/9/9/9/9/9 b G 1".
#ifndef KAZANE_PROBLEM_SFEN_H
#define KAZANE_PROBLEM_SFEN_H

// Reads one position from text (a line, line end already cut). The "position sfen " or
// "sfen " prefix is optional, and so is the move count at the end; blanks around the fields
// are allowed. Fills cells and hands as the mal reader does (both zeroed first) and applies
// its limits: per-kind totals over board and hands, at most one king of each colour.
// Returns 0 when sente moves, 16 when gote moves, or -1 with reason holding a short text that
// says what is wrong (the arrays are then not to be used). Prints nothing.
constexpr int SFEN_REASON_SIZE = 96;
int ReadSfen(const char* text, unsigned char cells[81], int hands[24],
             char reason[SFEN_REASON_SIZE]);

// True when the line holds no position: only blanks, or a comment starting with "#".
bool IsSfenBlankLine(const char* text);

#endif
