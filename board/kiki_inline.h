// Inline bodies of the attack upkeep, shared by kiki.cpp and the move maker so that the hot
// path inlines them.
#ifndef KAZANE_BOARD_KIKI_INLINE_H
#define KAZANE_BOARD_KIKI_INLINE_H

#include "shogi.h"

// Ray walk: every cell up to and including the first occupied one; past the opponent's king
// one more cell unless it is a wall.
template <int side>
inline void Board::AddLongKiki(int sq, int step, uint32_t bit) {
    KikiArray& kiki = Kiki(side);
    constexpr int enemyKing = side == SENTE ? OU + GOTE : OU;
    int p = sq;
    do {
        p += step;
        kiki[p] |= bit;
    } while (ban[p] == EMPTY);
    if (ban[p] == enemyKing && ban[p + step] != WALL) kiki[p + step] |= bit;
}

template <int side>
inline void Board::RemoveLongKiki(int sq, int step, uint32_t mask) {
    KikiArray& kiki = Kiki(side);
    constexpr int enemyKing = side == SENTE ? OU + GOTE : OU;
    int p = sq;
    do {
        p += step;
        kiki[p] &= mask;
    } while (ban[p] == EMPTY);
    if (ban[p] == enemyKing && ban[p + step] != WALL) kiki[p + step] &= mask;
}

// The cells sq - step, sq - 2*step, ... up to the wall, whatever stands on them.
template <int side>
inline void Board::SetKingLine(int sq, int step, uint32_t bit) {
    KikiArray& kiki = Kiki(side);
    for (int p = sq - step; ban[p] != WALL; p -= step) kiki[p] |= bit;
}

template <int side>
inline void Board::ClearKingLine(int sq, int step, uint32_t mask) {
    KikiArray& kiki = Kiki(side);
    for (int p = sq - step; ban[p] != WALL; p -= step) kiki[p] &= mask;
}

template <int side>
inline void Board::SetPin(int step) {
    int king = KingSquare(side);
    int q = FirstOccupied(king, -step);
    int code = ban[q];
    if (code == WALL || PieceSide(code) != side) return;
    if (((Kiki(side)[q] >> 24) & (Kiki(side ^ GOTE)[q] >> 16) & 0xFF) != 0) pin[q] = step;
}

template <int side>
inline void Board::ClearPin(int step) {
    int king = KingSquare(side);
    int q = FirstOccupied(king, -step);
    int code = ban[q];
    if (code == WALL || PieceSide(code) != side) return;
    pin[q] = 0;
}

// Walks the set bits of a piece's pattern: one-step bits mark sq + DirStep[b], ray bits walk.
template <int side, bool add>
inline void ApplyPieceKiki(Board& board, int sq, int code) {
    KikiArray& kiki = board.Kiki(side);
    uint32_t pattern = PieceKikiPattern[code];
    uint32_t shortBits = pattern & KIKI_SHORT_MASK;
    while (shortBits) {
        int b = __builtin_ctz(shortBits);
        shortBits &= shortBits - 1;
        if (add)
            kiki[sq + DirStep[b]] |= 1u << b;
        else
            kiki[sq + DirStep[b]] &= ~(1u << b);
    }
    uint32_t rays = pattern & KIKI_LONG_MASK;
    while (rays) {
        int b = __builtin_ctz(rays);
        rays &= rays - 1;
        if (add)
            board.AddLongKiki<side>(sq, DirStep[b], 1u << b);
        else
            board.RemoveLongKiki<side>(sq, DirStep[b], ~(1u << b));
    }
}

template <int side>
inline void AddPieceKiki(Board& board, int sq, int code) {
    ApplyPieceKiki<side, true>(board, sq, code);
}

template <int side>
inline void RemovePieceKiki(Board& board, int sq, int code) {
    ApplyPieceKiki<side, false>(board, sq, code);
}

#endif  // KAZANE_BOARD_KIKI_INLINE_H
