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

// One piece's pattern, unrolled at compile time: one-step bits mark sq + DirStep[b], ray bits
// walk. Bits are applied lowest first, as a loop over the pattern would.
template <int side, bool add, uint32_t bits>
inline void ApplyPattern(Board& board, int sq) {
    if constexpr (bits != 0) {
        constexpr int b = __builtin_ctz(bits);
        constexpr uint32_t bit = 1u << b;
        constexpr int step = DirStep[b];
        if constexpr (b < 16) {
            if (add)
                board.Kiki(side)[sq + step] |= bit;
            else
                board.Kiki(side)[sq + step] &= ~bit;
        } else {
            if (add)
                board.AddLongKiki<side>(sq, step, bit);
            else
                board.RemoveLongKiki<side>(sq, step, ~bit);
        }
        constexpr uint32_t rest = bits & (bits - 1);
        ApplyPattern<side, add, rest>(board, sq);
    }
}

template <int side, bool add, int code>
inline void ApplyCode(Board& board, int sq) {
    ApplyPattern<side, add, PieceKikiPattern[code]>(board, sq);
}

// Dispatch on the piece code (colour included); codes outside the pieces add nothing.
template <int side, bool add>
inline void ApplyPieceKiki(Board& board, int sq, int code) {
    constexpr int c = side;
    switch (code) {
        case c + FU:
            ApplyCode<side, add, c + FU>(board, sq);
            break;
        case c + KY:
            ApplyCode<side, add, c + KY>(board, sq);
            break;
        case c + KE:
            ApplyCode<side, add, c + KE>(board, sq);
            break;
        case c + GI:
            ApplyCode<side, add, c + GI>(board, sq);
            break;
        case c + KI:
        case c + TO:
        case c + NY:
        case c + NK:
        case c + NG:
            ApplyCode<side, add, c + KI>(board, sq);
            break;
        case c + KA:
            ApplyCode<side, add, c + KA>(board, sq);
            break;
        case c + HI:
            ApplyCode<side, add, c + HI>(board, sq);
            break;
        case c + OU:
            ApplyCode<side, add, c + OU>(board, sq);
            break;
        case c + UM:
            ApplyCode<side, add, c + UM>(board, sq);
            break;
        case c + RY:
            ApplyCode<side, add, c + RY>(board, sq);
            break;
        default:
            break;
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
