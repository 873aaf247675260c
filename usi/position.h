// The `position` command of USI: its arguments to a Board, the moves played on with the board
// core. Positions are read by the project's one SFEN reader (problem/sfen.h) and moves by the
// board core's USI codec (board/usi_move.h), so that kazane-usi and the batch refuse the same
// positions.
#ifndef KAZANE_USI_POSITION_H
#define KAZANE_USI_POSITION_H

#include "board/shogi.h"

// Room for an error message about a position.
constexpr int USI_ERROR_MAX = 160;

struct UsiPosition {
    Board board;
    int side;   // to move: SENTE or GOTE
    int plies;  // moves applied after the start position
};

// The standard initial position as SFEN.
extern const char* const USI_STARTPOS_SFEN;

// Sets *out from the arguments of a `position` command ("startpos [moves ...]" or
// "sfen <board> <side> <hands> [<number>] [moves ...]"), the moves played on with the board
// core. The SFEN is refused as in an SFEN list (malformed, or a diagram no game reaches), and
// so is a position whose side not to move is in check. On failure *out is unspecified and
// error says what is wrong (the first bad move too).
bool ParsePositionCommand(const char* arguments, UsiPosition* out, char error[USI_ERROR_MAX]);

#endif  // KAZANE_USI_POSITION_H
