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

// Dispatch on the piece code, colour included, in one jump: the side of the next piece is no
// easier to predict than its kind. Codes outside the pieces add nothing.
template <bool add>
inline void ApplyPieceKiki(Board& board, int sq, int code) {
    switch (code) {
        case FU:
            ApplyCode<SENTE, add, FU>(board, sq);
            break;
        case KY:
            ApplyCode<SENTE, add, KY>(board, sq);
            break;
        case KE:
            ApplyCode<SENTE, add, KE>(board, sq);
            break;
        case GI:
            ApplyCode<SENTE, add, GI>(board, sq);
            break;
        case KI:
        case TO:
        case NY:
        case NK:
        case NG:
            ApplyCode<SENTE, add, KI>(board, sq);
            break;
        case KA:
            ApplyCode<SENTE, add, KA>(board, sq);
            break;
        case HI:
            ApplyCode<SENTE, add, HI>(board, sq);
            break;
        case OU:
            ApplyCode<SENTE, add, OU>(board, sq);
            break;
        case UM:
            ApplyCode<SENTE, add, UM>(board, sq);
            break;
        case RY:
            ApplyCode<SENTE, add, RY>(board, sq);
            break;
        case GOTE + FU:
            ApplyCode<GOTE, add, GOTE + FU>(board, sq);
            break;
        case GOTE + KY:
            ApplyCode<GOTE, add, GOTE + KY>(board, sq);
            break;
        case GOTE + KE:
            ApplyCode<GOTE, add, GOTE + KE>(board, sq);
            break;
        case GOTE + GI:
            ApplyCode<GOTE, add, GOTE + GI>(board, sq);
            break;
        case GOTE + KI:
        case GOTE + TO:
        case GOTE + NY:
        case GOTE + NK:
        case GOTE + NG:
            ApplyCode<GOTE, add, GOTE + KI>(board, sq);
            break;
        case GOTE + KA:
            ApplyCode<GOTE, add, GOTE + KA>(board, sq);
            break;
        case GOTE + HI:
            ApplyCode<GOTE, add, GOTE + HI>(board, sq);
            break;
        case GOTE + OU:
            ApplyCode<GOTE, add, GOTE + OU>(board, sq);
            break;
        case GOTE + UM:
            ApplyCode<GOTE, add, GOTE + UM>(board, sq);
            break;
        case GOTE + RY:
            ApplyCode<GOTE, add, GOTE + RY>(board, sq);
            break;
        default:
            break;
    }
}

#endif  // KAZANE_BOARD_KIKI_INLINE_H
