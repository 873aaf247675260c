// USI move text ("7g7f", "P*5e", "8h2b+") and SFEN of a position, for the engine protocol,
// the game records and the tests. Files are 1-9, ranks a-i with rank 1 = 'a'.
#ifndef KAZANE_BOARD_USI_MOVE_H
#define KAZANE_BOARD_USI_MOVE_H

#include <cstddef>

#include "shogi.h"

// Longest move text ("8h2b+") and its NUL.
constexpr size_t USI_MOVE_SIZE = 6;
// Room for the SFEN of any position: 81 promoted pieces with the rank separators take 170
// bytes, the hands of all 38 capturable pieces fewer than 40, the side and move number 4.
constexpr size_t SFEN_SIZE = 256;

// Writes the USI text of a move and its NUL. False (out left empty when size > 0) when a
// square of the move is off the board, a drop names no hand kind, or the text and its NUL do
// not fit in size bytes.
bool TeToUsi(Te te, char* out, size_t size);

// The legal move of `side` (0 or 16) whose USI text is `text`, as GenMoves produces it (its
// capture and unpromote fields set), into *te. False, *te untouched, when the text is not a
// move or no legal move of the position matches it, promotion flag and drop kind included.
// Calls GenMoves, with its one-time trace line on the console.
bool UsiToTe(const Board& board, int side, const char* text, Te* te);
// The same for the `length` bytes at text, a word of a longer line.
bool UsiToTe(const Board& board, int side, const char* text, size_t length, Te* te);

// Writes the SFEN of the position with `side` to move and move number 1, e.g.
// "8k/8G/9/9/9/9/9/9/9 b 2R 1": ranks 1 to 9, files 9 to 1 within a rank, sente upper case,
// the hands as rook, bishop, gold, silver, knight, lance, pawn, sente's first ("-" for none).
// False (out left empty when size > 0) when the text and its NUL do not fit in size bytes.
bool BoardToSfen(const Board& board, int side, char* out, size_t size);

#endif  // KAZANE_BOARD_USI_MOVE_H
