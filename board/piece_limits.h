// How many pieces of each kind a game has: no position, hand or problem holds more. A header
// of its own, so that the problem readers can use it without the board core.
#ifndef KAZANE_BOARD_PIECE_LIMITS_H
#define KAZANE_BOARD_PIECE_LIMITS_H

// By hand kind (1 pawn to 7 rook, as the piece codes number them), then 8 for the kings: the
// pieces on the board and in both hands together, a promoted piece counted as its unpromoted
// kind. 18 pawns, 4 each of lances, knights, silvers and golds, 2 each of bishops, rooks and
// kings.
inline constexpr int PieceCountLimit[9] = {0, 18, 4, 4, 4, 4, 2, 2, 2};

#endif  // KAZANE_BOARD_PIECE_LIMITS_H
