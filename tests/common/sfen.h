// Test helper: a position given as SFEN, turned into the diagram arrays that
// the problem reader fills and a Board is built from, by the programs' own SFEN
// reader (problem/sfen.h).
#ifndef KAZANE_TESTS_COMMON_SFEN_H
#define KAZANE_TESTS_COMMON_SFEN_H

// Fills cells (rank 1 to 9, file 9 to 1 within a rank; piece codes, +16 for
// gote), hands (1..7 sente's pawn..rook, 17..23 gote's) and side (0 when
// sente moves, 16 when gote moves) from an SFEN such as
// "8k/8G/9/9/9/9/9/9/9 w 2R2B 1". The move number may be left out.
// Returns false on text the programs refuse (the outputs are then unspecified).
bool SfenToDiagram(const char* sfen, unsigned char cells[81], int hands[24], int* side);

// The same without the rules of positions a game can reach (a piece that can
// never move, two pawns on a file): for tests of what such a diagram does.
bool SfenToAnyDiagram(const char* sfen, unsigned char cells[81], int hands[24], int* side);

#endif
