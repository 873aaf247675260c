/*
 * Passes one piece from one hand to the other, keeping the piece-number arrays, both packed hands
 * and the material balance in step.
 */
#include "interposition.h"

bool HandOver(Board& board, int from, int kind) {
    if (kind < FU || kind > HI || HandCount(board.Hand(from), kind) == 0) return false;
    const int to = from ^ GOTE;
    // Hand pieces stand at marker 1 (sente's hand) or 2 (gote's), as the move maker keeps them.
    const int fromMarker = from == SENTE ? 1 : 2, toMarker = to == SENTE ? 1 : 2;
    int number = 0;
    for (int n = KnFirst[kind]; n <= KnLast[kind] && number == 0; ++n)
        if (board.knpos[n] == fromMarker) number = n;
    // Nothing has been written yet, so this failure also leaves the board as it was.
    if (number == 0) return false;
    board.knpos[number] = uint8_t(toMarker);
    board.knkind[number] = uint8_t(kind | to);
    (from == SENTE ? board.handS : board.handG) -= HandUnit[kind];
    (to == SENTE ? board.handS : board.handG) += HandUnit[kind];
    // One side loses the piece and the other gains it, so the balance, counted in sente's favour,
    // swings by twice its value.
    const int value = 2 * PieceValue[kind];
    board.material += from == SENTE ? -value : value;
    return true;
}
