// Positions and moves in USI text: `position` arguments to a Board, Te to and from move text.
// Kept to this folder so that the engine depends on nothing but the board core.
#ifndef KAZANE_USI_POSITION_H
#define KAZANE_USI_POSITION_H

#include <cstddef>

#include "board/shogi.h"

// Longest USI move text ("7g7f+", "P*5e") and its NUL.
constexpr int USI_MOVE_TEXT_MAX = 6;
// Room for an error message about a position.
constexpr int USI_ERROR_MAX = 160;

struct UsiPosition {
    Board board;
    int side;   // to move: SENTE or GOTE
    int plies;  // moves applied after the start position
};

// The standard initial position as SFEN.
extern const char* const USI_STARTPOS_SFEN;

// Reads the diagram part of an SFEN (board, side, hands; the move number is not read) into the
// arrays a Board is built from. Refuses, with a message in error[USI_ERROR_MAX], malformed text
// and diagrams that are not shogi positions: more pieces of a kind than the game has, a second
// king of one colour, a piece that could never move again, two unpromoted pawns of one colour
// on a file. *end is set to the first character after the hands.
bool ReadSfen(const char* sfen, unsigned char cells[81], int hands[24], int* side, const char** end,
              char error[USI_ERROR_MAX]);

// Sets *out from the arguments of a `position` command ("startpos [moves ...]" or
// "sfen <board> <side> <hands> [<number>] [moves ...]"), the moves played on with the board
// core. On failure *out is unspecified and error says what is wrong (the first bad move too).
bool ParsePositionCommand(const char* arguments, UsiPosition* out, char error[USI_ERROR_MAX]);

// The legal move of `side` written as `text` ("7g7f", "8h2b+", "G*5b"), or false.
bool UsiTextToTe(const Board& board, int side, const char* text, size_t length, Te* te);

// Checks a mating line from the position with `side` to move: every move legal, every move of
// `side` a check, and at the end the other side in check with no legal reply (an interposition
// left out counts as a reply: whether it is futile only a search can tell). Gives 0 when the
// line holds, else the 1-based ply that fails, length + 1 when the end is no mate.
int CheckMatingLine(const Board& board, int side, const Te* line, int length);

// The move in USI text, NUL-terminated, at most USI_MOVE_TEXT_MAX bytes with the NUL.
void TeToUsiText(Te te, char text[USI_MOVE_TEXT_MAX]);

#endif  // KAZANE_USI_POSITION_H
