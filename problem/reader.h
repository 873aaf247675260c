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

#endif
