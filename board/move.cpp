// Making and unmaking moves in place. The step order is what keeps RemoveKiki the inverse of
// AddKiki: a piece's attacks are removed before any cell it sees changes and added after the
// board is final; pins are cleared while the old nearest piece stands and derived again last.
#include <cstdlib>

#include "base/output.h"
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

inline int HandMarker(int SorG) {
    return SorG == SENTE ? 1 : 2;
}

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

// A king move rewrites all eight lines of its king. The cells of those lines depend on the
// king's square alone, so they come from a table: a flat pass over them clears (or sets) the
// line bits without a walk per line. The same as the line walks followed by ClearPin/SetPin
// per line: each cell lies on one line of the king only.
struct KingLineCells {
    uint8_t cell[32] = {};       // line 0 from the king outwards, then line 1, ...
    uint32_t lineWord[32] = {};  // the king-line bits of each cell: bit 24 + i for line i
    uint8_t count = 0;
};

constexpr bool OnBoard(int sq) {
    return sq >= 0 && sq < BAN_SIZE && (sq >> 4) >= 1 && (sq >> 4) <= 9 && (sq & 15) >= 1 &&
           (sq & 15) <= 9;
}

struct KingLineTable {
    KingLineCells of[BAN_SIZE];
    constexpr KingLineTable() : of() {
        // Line i runs away from the king opposite to StepTable[i].
        constexpr int away[8] = {+1, -1, +16, -16, +17, -15, +15, -17};
        for (int sq = 0; sq < BAN_SIZE; ++sq) {
            if (!OnBoard(sq)) continue;
            KingLineCells& k = of[sq];
            for (int i = 0; i < 8; ++i)
                for (int p = sq + away[i]; OnBoard(p); p += away[i]) {
                    k.cell[k.count] = uint8_t(p);
                    k.lineWord[k.count] = 1u << (24 + i);
                    ++k.count;
                }
        }
    }
};
constexpr KingLineTable kingLines;

// The attack words of a side indexed by square from a cell number that is never negative,
// so that the index needs no sign extension.
inline uint32_t* WordsBySquare(KikiArray& kiki) {
    return kiki.word + KIKI_SPARE;
}

template <int side>
inline void ClearKingLinesAndPins(Board& board, int king) {
    KikiArray& own = board.Kiki(side);
    const KingLineCells& lines = kingLines.of[king];
    if (board.KingSquare(side ^ GOTE) == 0) {
        // Without an opposing king no opposing piece is pinned: every pin on the lines is ours
        // or the 0 of an empty cell.
        uint32_t* const words = WordsBySquare(own);
#pragma GCC unroll 4
        for (int j = 0; j < lines.count; ++j) {
            const unsigned p = lines.cell[j];
            words[p] &= ~KIKI_KINGLINE_MASK;
            board.pin[p] = 0;
        }
        return;
    }
    for (int j = 0; j < lines.count; ++j) {
        const int p = lines.cell[j];
        own[p] &= ~KIKI_KINGLINE_MASK;
        // A pinned piece is the nearest own piece of its line; every other own piece on the
        // lines has pin 0 already, so clearing them all is the same. Empty cells hold 0 too.
        const int32_t keep = PieceSide(board.ban[p]) == side ? 0 : -1;
        board.pin[p] &= keep;
    }
}

// The line of the king on which a square lies, as the bit 1 << index (0 for none), by the
// square minus the king's square: on the board that difference names one line and one
// distance. The table covers every difference of a square (a hand marker included) and a
// king's square.
struct LineByOffset {
    static constexpr int MAX_OFFSET = BAN_SIZE;
    uint8_t bit[2 * MAX_OFFSET + 1] = {};
    constexpr LineByOffset() {
        constexpr int away[8] = {+1, -1, +16, -16, +17, -15, +15, -17};  // as in KingLineTable
        for (int i = 0; i < 8; ++i)
            for (int m = 1; m <= 8; ++m) bit[MAX_OFFSET + m * away[i]] = uint8_t(1u << i);
    }
    uint32_t operator()(int offset) const { return bit[MAX_OFFSET + offset]; }
};
constexpr LineByOffset lineByOffset;

// The lines of the king of `side` that can hold a pin: a piece there is pinned only when an
// opposing ray runs along the line toward the king, so an opposing rook, bishop or lance (or
// their promotions) whose ray points that way stands further out on it. Other lines need no
// walk: their nearest piece keeps pin 0. Worked out without a branch per slider: whether it
// counts is as hard to predict as where it stands. The numbers fix the kind: a rook or dragon
// has rays along the four orthogonal lines, a bishop or horse along the diagonals, and only an
// unpromoted lance has one, toward the side it attacks.
template <int side>
inline uint32_t PinnableLines(const Board& board, int king) {
    constexpr int opponent = side ^ GOTE;
    constexpr uint32_t ORTHOGONAL = PieceKikiPattern[HI] >> 16;
    constexpr uint32_t DIAGONAL = PieceKikiPattern[KA] >> 16;
    constexpr uint32_t LANCE_LINE = PieceKikiPattern[opponent | KY] >> 16;
    uint32_t lines = 0;
    // Unrolled, each number's mask is a constant; as loops GCC kept them rolled.
#pragma GCC unroll 4
    for (int n = 3; n <= 6; ++n) {
        const int sq = board.knpos[n], code = board.knkind[n];
        const uint32_t onBoardOpponent = -uint32_t((sq > 16) & ((code & GOTE_BIT) != side));
        lines |= lineByOffset(sq - king) & (n <= 4 ? ORTHOGONAL : DIAGONAL) & onBoardOpponent;
    }
#pragma GCC unroll 4
    for (int n = 19; n <= 22; ++n) {
        const int sq = board.knpos[n], code = board.knkind[n];
        const uint32_t onBoardLance = -uint32_t((sq > 16) & (code == (opponent | KY)));
        lines |= lineByOffset(sq - king) & LANCE_LINE & onBoardLance;
    }
    return lines;
}

template <int side>
inline void SetKingLinesAndPins(Board& board, int king) {
    KikiArray& own = board.Kiki(side);
    const KikiArray& opponent = board.Kiki(side ^ GOTE);
    const KingLineCells& lines = kingLines.of[king];
    uint32_t* const words = WordsBySquare(own);
#pragma GCC unroll 4
    for (int j = 0; j < lines.count; ++j) words[lines.cell[j]] |= lines.lineWord[j];
    for (uint32_t pinnable = PinnableLines<side>(board, king); pinnable; pinnable &= pinnable - 1) {
        const int i = __builtin_ctz(pinnable);
        const int away = -StepTable[i];
        const int p = board.FirstOccupied(king, away);
        const int code = board.ban[p];
        if (code == WALL) continue;
        if (PieceSide(code) == side && ((own[p] >> 24) & (opponent[p] >> 16) & 0xFF) != 0)
            board.pin[p] = -away;
    }
}

// The lines through two squares of one side; a square lies on at most one line of the king,
// so equal line bits name one line, whose pin one walk refreshes (the board is the same for
// both calls).
template <int side>
inline void ClearLinePins(Board& board, int f, int t) {
    const uint32_t lf = board.Kiki(side)[f] & KIKI_KINGLINE_MASK;
    const uint32_t lt = board.Kiki(side)[t] & KIKI_KINGLINE_MASK;
    if (lf) board.ClearPin<side>(DirStep[__builtin_ctz(lf)]);
    if (lt && lt != lf) board.ClearPin<side>(DirStep[__builtin_ctz(lt)]);
}

template <int side>
inline void SetLinePins(Board& board, int f, int t) {
    const uint32_t lf = board.Kiki(side)[f] & KIKI_KINGLINE_MASK;
    const uint32_t lt = board.Kiki(side)[t] & KIKI_KINGLINE_MASK;
    if (lf) board.SetPin<side>(DirStep[__builtin_ctz(lf)]);
    if (lt && lt != lf) board.SetPin<side>(DirStep[__builtin_ctz(lt)]);
}

// Pins before a change on f and t; a king move refreshes all of its king's lines instead.
inline void ClearPinsAround(Board& board, int code, int kingSquare, int f, int t) {
    if (code == OU) {
        ClearKingLinesAndPins<SENTE>(board, kingSquare);
        ClearLinePins<GOTE>(board, f, t);
    } else if (code == OU + GOTE) {
        ClearKingLinesAndPins<GOTE>(board, kingSquare);
        ClearLinePins<SENTE>(board, f, t);
    } else {
        ClearLinePins<SENTE>(board, f, t);
        ClearLinePins<GOTE>(board, f, t);
    }
}

inline void SetPinsAround(Board& board, int code, int kingSquare, int f, int t) {
    if (code == OU) {
        SetKingLinesAndPins<SENTE>(board, kingSquare);
        SetLinePins<GOTE>(board, f, t);
    } else if (code == OU + GOTE) {
        SetKingLinesAndPins<GOTE>(board, kingSquare);
        SetLinePins<SENTE>(board, f, t);
    } else {
        SetLinePins<SENTE>(board, f, t);
        SetLinePins<GOTE>(board, f, t);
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
