// Perft: the number of leaf positions of the legal-move tree to a depth. The last ply is
// counted from the generator without making its moves.
#ifndef KAZANE_BENCH_PERFT_H
#define KAZANE_BENCH_PERFT_H

#include <cstdint>

#include "board/shogi.h"

inline uint64_t Perft(Board& board, int side, int depth) {
    Te moves[MAX_MOVES];
    int n = board.GenMoves(side, moves);
    if (depth <= 1) return depth == 1 ? uint64_t(n) : 1;
    uint64_t total = 0;
    for (int i = 0; i < n; ++i) {
        board.Move(side, moves[i]);
        total += Perft(board, side ^ GOTE, depth - 1);
        board.UndoMove(side, moves[i]);
    }
    return total;
}

#endif  // KAZANE_BENCH_PERFT_H
