// Reader of the "mal" problem format: a kanji board diagram with both hands
// and an optional side-to-move line, all Shift_JIS.
#ifndef KAZANE_PROBLEM_READER_H
#define KAZANE_PROBLEM_READER_H

#include <cstdio>

// Reads one problem from stream (left open). Fills cells (81 squares, rank 1
// to 9, file 9 to 1 within a rank, piece codes with 16 added for gote) and
// hands (1..7 sente's pawn..rook, 17..23 gote's), both zeroed first.
// Returns 0 when sente moves, 16 when gote moves, -1 when the file is not an
// acceptable problem (the arrays are then not to be used). Prints nothing.
int ReadProblem(FILE* stream, unsigned char cells[81], int hands[24]);

// Why a file was not accepted, for the user who mends it: the line and what was wrong there
// (not Shift_JIS, a cell that cannot be read, too many pieces of a kind, no hand line or too
// few board rows), as one line of text without its line end.
struct ReadFailure {
    char text[200];
};

// As above; on -1 *failure gets the reason, otherwise its text is empty.
int ReadProblem(FILE* stream, unsigned char cells[81], int hands[24], ReadFailure* failure);

#endif
