// Making and unmaking moves in place. The step order is what keeps RemoveKiki the inverse of
// AddKiki: a piece's attacks are removed before any cell it sees changes and added after the
// board is final; pins are cleared while the old nearest piece stands and derived again last.
#include <cstdlib>

#include "driver/output.h"
#include "kiki_inline.h"

namespace {

// Consistency stops: the move broke the calling rules, so the tables can no longer be trusted.
[[noreturn]] void AbortMove(const Board& board, Te te, int line) {
    board.PrintKanji();
    te.Print(stdout, 0);
    Print("\n");
    fflush(stdout);
    fprintf(stderr, "Abort:%s:%d\n", "Shogi", line);
    abort();
}

constexpr int ABORT_DROP = 1819;
constexpr int ABORT_UNDO_CAPTURE = 2007;
constexpr int ABORT_UNDO_DROP = 2220;

inline int HandMarker(int SorG) { return SorG == SENTE ? 1 : 2; }

// Lowest number of hand kind `kind` whose position is `where`; 0 when there is none.
inline int FindNumber(const Board& board, int kind, int where) {
    for (int n = KnFirst[kind]; n <= KnLast[kind]; ++n)
        if (board.knpos[n] == where) return n;
    return 0;
}

// When s becomes occupied: rays that ran on through s stop there.
inline void CutRays(Board& board, int s) {
    for (uint32_t rays = board.kikiG[s] & KIKI_LONG_MASK; rays; rays &= rays - 1) {
        int b = __builtin_ctz(rays);
        board.RemoveLongKiki<GOTE>(s, DirStep[b], ~(1u << b));
    }
    for (uint32_t rays = board.kikiS[s] & KIKI_LONG_MASK; rays; rays &= rays - 1) {
        int b = __builtin_ctz(rays);
        board.RemoveLongKiki<SENTE>(s, DirStep[b], ~(1u << b));
    }
}

// When s becomes empty: rays that stopped on s run on.
inline void ExtendRays(Board& board, int s) {
    for (uint32_t rays = board.kikiG[s] & KIKI_LONG_MASK; rays; rays &= rays - 1) {
        int b = __builtin_ctz(rays);
        board.AddLongKiki<GOTE>(s, DirStep[b], 1u << b);
    }
    for (uint32_t rays = board.kikiS[s] & KIKI_LONG_MASK; rays; rays &= rays - 1) {
        int b = __builtin_ctz(rays);
        board.AddLongKiki<SENTE>(s, DirStep[b], 1u << b);
    }
}

template <int side>
inline void ClearLinePin(Board& board, int s) {
    uint32_t lines = board.Kiki(side)[s] & KIKI_KINGLINE_MASK;
    if (lines) board.ClearPin<side>(DirStep[__builtin_ctz(lines)]);
}

template <int side>
inline void SetLinePin(Board& board, int s) {
    uint32_t lines = board.Kiki(side)[s] & KIKI_KINGLINE_MASK;
    if (lines) board.SetPin<side>(DirStep[__builtin_ctz(lines)]);
}

template <int side>
inline void ClearAllPins(Board& board) {
    for (int i = 0; i < 8; ++i) board.ClearPin<side>(StepTable[i]);
}

template <int side>
inline void SetAllPins(Board& board) {
    for (int i = 0; i < 8; ++i) board.SetPin<side>(StepTable[i]);
}

template <int side>
inline void SetAllKingLines(Board& board, int king) {
    for (int i = 0; i < 8; ++i) board.SetKingLine<side>(king, DirStep[24 + i], 1u << (24 + i));
}

template <int side>
inline void ClearAllKingLines(Board& board, int king) {
    for (int i = 0; i < 8; ++i) board.ClearKingLine<side>(king, DirStep[24 + i], ~(1u << (24 + i)));
}

// Pins before a change on f and t; a king move refreshes all of its king's lines instead.
inline void ClearPinsAround(Board& board, int code, int kingSquare, int f, int t) {
    if (code == OU) {
        ClearAllKingLines<SENTE>(board, kingSquare);
        ClearAllPins<SENTE>(board);
        ClearLinePin<GOTE>(board, f);
        ClearLinePin<GOTE>(board, t);
    } else if (code == OU + GOTE) {
        ClearAllKingLines<GOTE>(board, kingSquare);
        ClearAllPins<GOTE>(board);
        ClearLinePin<SENTE>(board, f);
        ClearLinePin<SENTE>(board, t);
    } else {
        ClearLinePin<SENTE>(board, f);
        ClearLinePin<SENTE>(board, t);
        ClearLinePin<GOTE>(board, f);
        ClearLinePin<GOTE>(board, t);
    }
}

inline void SetPinsAround(Board& board, int code, int kingSquare, int f, int t) {
    if (code == OU) {
        SetAllKingLines<SENTE>(board, kingSquare);
        SetAllPins<SENTE>(board);
        SetLinePin<GOTE>(board, f);
        SetLinePin<GOTE>(board, t);
    } else if (code == OU + GOTE) {
        SetAllKingLines<GOTE>(board, kingSquare);
        SetAllPins<GOTE>(board);
        SetLinePin<SENTE>(board, f);
        SetLinePin<SENTE>(board, t);
    } else {
        SetLinePin<SENTE>(board, f);
        SetLinePin<SENTE>(board, t);
        SetLinePin<GOTE>(board, f);
        SetLinePin<GOTE>(board, t);
    }
}

inline Mochigoma& HandOf(Board& board, int SorG) {
    return SorG == SENTE ? board.handS : board.handG;
}

}  // namespace

void Board::Move(int SorG, Te te) {
    if (te.from() <= 16) {
        MoveDrop(SorG, te);
        return;
    }
    const int f = te.from(), t = te.to(), c = te.piece(), x = te.capture();
    const int n = te.promote() ? c | PROMOTED_BIT : c;

    ClearPinsAround(*this, c, f, f, t);
    RemoveKiki(f, c);
    if (x != 0) {
        RemoveKiki(t, x);
        int k = kn[t];
        knkind[k] = uint8_t((x ^ GOTE_BIT) & ~PROMOTED_BIT);
        knpos[k] = uint8_t(HandMarker(SorG));
        HandOf(*this, SorG) += HandUnit[x & 7];
        hashKey ^= PieceKey[x][t];
    } else {
        CutRays(*this, t);
    }
    int k = kn[f];
    knkind[k] = uint8_t(n);
    knpos[k] = uint8_t(t);
    hashKey ^= PieceKey[ban[f]][f] ^ PieceKey[n][t];
    ban[t] = uint8_t(n);
    ban[f] = EMPTY;
    kn[t] = uint8_t(k);
    kn[f] = 0;
    AddKiki(t);
    ExtendRays(*this, f);
    SetPinsAround(*this, n, t, f, t);
}

void Board::MoveDrop(int SorG, Te te) {
    const int t = te.to(), p = te.piece(), h = p & ~GOTE_BIT;

    ClearLinePin<SENTE>(*this, t);
    ClearLinePin<GOTE>(*this, t);
    CutRays(*this, t);
    int k = h >= FU && h <= HI ? FindNumber(*this, h, HandMarker(SorG)) : 0;
    if (k == 0) AbortMove(*this, te, ABORT_DROP);
    HandOf(*this, SorG) -= HandUnit[h];
    const int n = SorG | p;
    knkind[k] = uint8_t(n);
    knpos[k] = uint8_t(t);
    ban[t] = uint8_t(n);
    kn[t] = uint8_t(k);
    hashKey ^= PieceKey[n][t];
    AddKiki(t);
    SetLinePin<SENTE>(*this, t);
    SetLinePin<GOTE>(*this, t);
}

void Board::UndoMove(int SorG, Te te) {
    if (te.from() <= 16) {
        UndoDrop(SorG, te);
        return;
    }
    const int f = te.from(), t = te.to(), c = te.piece(), x = te.capture();
    const int original = te.promote() ? c & ~PROMOTED_BIT : c;

    ClearPinsAround(*this, c, t, f, t);
    RemoveKiki(t, ban[t]);
    int k = kn[t];
    knkind[k] = uint8_t(original);
    knpos[k] = uint8_t(f);
    hashKey ^= PieceKey[ban[t]][t] ^ PieceKey[original][f];
    ban[t] = uint8_t(x);
    kn[f] = uint8_t(k);
    ban[f] = uint8_t(original);
    if (x != 0) {
        hashKey ^= PieceKey[x][t];
        int kind = x & 7;
        int k2 = kind >= FU && kind <= HI ? FindNumber(*this, kind, HandMarker(SorG)) : 0;
        if (k2 == 0) AbortMove(*this, te, ABORT_UNDO_CAPTURE);
        knkind[k2] = uint8_t(x);
        knpos[k2] = uint8_t(t);
        ban[t] = uint8_t(x);
        kn[t] = uint8_t(k2);
        AddKiki(t);
        HandOf(*this, SorG) -= HandUnit[kind];
    } else {
        ExtendRays(*this, t);
        ban[t] = EMPTY;
        kn[t] = 0;
    }
    // Rays through f stop on the returning piece; beyond a returning king the x-ray cell is
    // marked again by hand, because the walk starts past f and never meets the king.
    for (uint32_t rays = kikiG[f] & KIKI_LONG_MASK; rays; rays &= rays - 1) {
        int b = __builtin_ctz(rays);
        RemoveLongKiki<GOTE>(f, DirStep[b], ~(1u << b));
        if (c == OU && ban[f + DirStep[b]] != WALL) kikiG[f + DirStep[b]] |= 1u << b;
    }
    for (uint32_t rays = kikiS[f] & KIKI_LONG_MASK; rays; rays &= rays - 1) {
        int b = __builtin_ctz(rays);
        RemoveLongKiki<SENTE>(f, DirStep[b], ~(1u << b));
        if (c == OU + GOTE && ban[f + DirStep[b]] != WALL) kikiS[f + DirStep[b]] |= 1u << b;
    }
    AddKiki(f);
    SetPinsAround(*this, c, f, f, t);
}

void Board::UndoDrop(int SorG, Te te) {
    const int t = te.to(), p = te.piece(), h = p & ~GOTE_BIT;

    ClearLinePin<SENTE>(*this, t);
    ClearLinePin<GOTE>(*this, t);
    int k = h >= FU && h <= HI ? FindNumber(*this, h, t) : 0;
    if (k == 0) AbortMove(*this, te, ABORT_UNDO_DROP);
    hashKey ^= PieceKey[ban[t]][t];
    knpos[k] = uint8_t(HandMarker(SorG));
    knkind[k] = uint8_t(p);
    ban[t] = EMPTY;
    kn[t] = 0;
    RemoveKiki(t, p);
    ExtendRays(*this, t);
    SetLinePin<SENTE>(*this, t);
    SetLinePin<GOTE>(*this, t);
    HandOf(*this, SorG) += HandUnit[h];
}
