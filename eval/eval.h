// Positional evaluation from the fv.bin weights.
#ifndef KAZANE_EVAL_EVAL_H
#define KAZANE_EVAL_EVAL_H

#include "board/shogi.h"

// The evaluation of the position from the view of side (SENTE or GOTE).
int evalBona(const Board& board, int side);

#endif  // KAZANE_EVAL_EVAL_H
