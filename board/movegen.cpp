// Legal move generation. Legality comes from the attack words and pins alone: nothing here
// makes a move or copies the board.
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "base/output.h"
#include "shogi.h"

namespace {

// The position of the first generator call is printed once per process. Threads may generate
// moves at once (kazane-usi reads moves while it searches): the flag is atomic, and only the
// thread that sets it prints. A relaxed load costs what a plain one does.
std::atomic<bool> traceDone{false};

constexpr uint32_t PIECE_SHIFT = 17;
constexpr uint32_t CAPTURE_SHIFT = 22;

inline int Abs(int v) {
    return v < 0 ? -v : v;
}

// Rank counted from the side's far end: 1 is the last rank, 1 to 3 the promotion zone.
template <int side>
inline int RelRank(int sq) {
    return side == SENTE ? (sq & 0x0F) : 10 - (sq & 0x0F);
}

// A destination holding one of these ends a step or a ray without a move.
template <int side>
inline bool IsOwnOrWall(int code) {
    if (side == SENTE) return code != EMPTY && (code & GOTE_BIT) == 0;  // the wall has no colour
    return (code & (GOTE_BIT | WALL)) != 0;
}

template <int side>
inline bool IsOwnPiece(int code) {
    if (side == SENTE) return code != EMPTY && (code & (GOTE_BIT | WALL)) == 0;
    return (code & GOTE_BIT) != 0;
}

// A step or ray direction may be used by a piece pinned along pinMagnitude, unless its line is
// the one left out.
inline bool LineAllowed(int pinMagnitude, int excludeMagnitude, int step) {
    int m = Abs(step);
    return (pinMagnitude == 0 || pinMagnitude == m) && excludeMagnitude != m;
}

// The ray bit (16..23) of a unit step, 0 for anything else.
inline uint32_t RayBitOfStep(int step) {
    for (int i = 0; i < 8; ++i)
        if (StepTable[i] == step) return 1u << (16 + i);
    return 0;
}

// One move from `from` to `to` with the promotion choices of the moving piece.
template <int side>
inline Te* StepMove(const Board& b, Te* p, int from, int to) {
    int capture = b.ban[to];
    if (IsOwnOrWall<side>(capture)) return p;
    int piece = b.ban[from];
    uint32_t m = uint32_t(to) | (uint32_t(from) << 8) | (uint32_t(piece) << PIECE_SHIFT) |
                 (uint32_t(capture) << CAPTURE_SHIFT);
    int rankTo = RelRank<side>(to);
    if (rankTo > 3 && RelRank<side>(from) > 3) {
        *p++ = Te(m);
        return p;
    }
    switch (piece & 0x0F) {
        case FU:
            *p++ = Te(m | TE_PROMOTE_BIT);
            if (rankTo != 1) *p++ = Te(m | TE_UNPROMOTE_BIT);
            break;
        case KY:
            *p++ = Te(m | TE_PROMOTE_BIT);
            if (rankTo != 1) *p++ = Te(m);
            break;
        case KE:
            *p++ = Te(m | TE_PROMOTE_BIT);
            if (rankTo == 3) *p++ = Te(m);
            break;
        case GI:
            *p++ = Te(m | TE_PROMOTE_BIT);
            *p++ = Te(m);
            break;
        case KA:
        case HI:
            *p++ = Te(m | TE_PROMOTE_BIT);
            *p++ = Te(m | TE_UNPROMOTE_BIT);
            break;
        default:
            *p++ = Te(m);
            break;
    }
    return p;
}

// The moves along one ray, nearest first, ending with a capture if an enemy piece stops it.
// The pin has been checked by the caller.
template <int side>
inline Te* SlideMoves(const Board& b, Te* p, int from, int step) {
    int piece = b.ban[from];
    bool promotable = (piece & PROMOTED_BIT) == 0;
    bool lance = (piece & 0x0F) == KY;
    bool inZone = RelRank<side>(from) <= 3;
    uint32_t base = (uint32_t(from) << 8) | (uint32_t(piece) << PIECE_SHIFT);
    for (int to = from + step;; to += step) {
        int capture = b.ban[to];
        if (IsOwnOrWall<side>(capture)) return p;
        int rankTo = RelRank<side>(to);
        if (rankTo <= 3) inZone = true;
        uint32_t m = base | uint32_t(to) | (uint32_t(capture) << CAPTURE_SHIFT);
        if (inZone && promotable) {
            *p++ = Te(m | TE_PROMOTE_BIT);
            if (!lance)
                *p++ = Te(m | TE_UNPROMOTE_BIT);
            else if (rankTo != 1)
                *p++ = Te(m);
        } else {
            *p++ = Te(m);
        }
        if (capture != EMPTY) return p;
    }
}

// Neighbours of the king in output order.
constexpr int KingOrder[8] = {+1, +17, -15, +16, -16, +15, -17, -1};

template <int side>
Te* KingMoves(const Board& b, Te* p, int excludeLine) {
    int k = b.KingSquare(side);
    if (k == 0) return p;
    int x = Abs(excludeLine);
    const KikiArray& opponent = b.Kiki(side ^ GOTE);
    uint32_t base = (uint32_t(k) << 8) | (uint32_t(side | OU) << PIECE_SHIFT);
    // Every neighbour is written and kept by advancing past it: which ones are legal cannot
    // be predicted, and the list always has room for one more.
#pragma GCC unroll 8
    for (int offset : KingOrder) {
        const int to = k + offset;
        const int capture = b.ban[to];
        const bool legal = (Abs(offset) != x) & !IsOwnOrWall<side>(capture) &
                           ((opponent[to] & KIKI_ATTACK_MASK) == 0);
        *p = Te(base | uint32_t(to) | (uint32_t(capture) << CAPTURE_SHIFT));
        p += legal;
    }
    return p;
}

// Step and ray directions per kind, in output order; gote mirrors the ranks of sente.
template <int side>
struct Dirs;
template <>
struct Dirs<SENTE> {
    static constexpr int forward = -1;
    static constexpr int knight[2] = {-18, +14};
    static constexpr int silver[5] = {-1, -17, +15, -15, +17};
    static constexpr int gold[6] = {-1, -17, +15, +1, -16, +16};
};
template <>
struct Dirs<GOTE> {
    static constexpr int forward = +1;
    static constexpr int knight[2] = {-14, +18};
    static constexpr int silver[5] = {+1, -15, +17, -17, +15};
    static constexpr int gold[6] = {+1, -15, +17, -1, -16, +16};
};
constexpr int DiagonalDirs[4] = {-17, +15, -15, +17};
constexpr int OrthogonalDirs[4] = {-1, -16, +16, +1};

template <int side>
Te* PieceMoves(const Board& b, Te* p, int from, int excludeLine) {
    int code = b.ban[from];
    if (code == WALL) return p;  // cells past the pin table are all walls
    int pinMagnitude = Abs(b.pin[from]);
    int x = Abs(excludeLine);
    switch (code & 0x0F) {
        case FU:
            if (LineAllowed(pinMagnitude, x, Dirs<side>::forward))
                p = StepMove<side>(b, p, from, from + Dirs<side>::forward);
            break;
        case KY:
            if (LineAllowed(pinMagnitude, x, Dirs<side>::forward))
                p = SlideMoves<side>(b, p, from, Dirs<side>::forward);
            break;
        case KE:
            if (pinMagnitude == 0)
                for (int s : Dirs<side>::knight) p = StepMove<side>(b, p, from, from + s);
            break;
        case GI:
            for (int s : Dirs<side>::silver)
                if (LineAllowed(pinMagnitude, x, s)) p = StepMove<side>(b, p, from, from + s);
            break;
        case KI:
        case TO:
        case NY:
        case NK:
        case NG:
            for (int s : Dirs<side>::gold)
                if (LineAllowed(pinMagnitude, x, s)) p = StepMove<side>(b, p, from, from + s);
            break;
        case KA:
            for (int s : DiagonalDirs)
                if (LineAllowed(pinMagnitude, x, s)) p = SlideMoves<side>(b, p, from, s);
            break;
        case HI:
            for (int s : OrthogonalDirs)
                if (LineAllowed(pinMagnitude, x, s)) p = SlideMoves<side>(b, p, from, s);
            break;
        case UM:
            for (int s : OrthogonalDirs)
                if (LineAllowed(pinMagnitude, x, s)) p = StepMove<side>(b, p, from, from + s);
            for (int s : DiagonalDirs)
                if (LineAllowed(pinMagnitude, x, s)) p = SlideMoves<side>(b, p, from, s);
            break;
        case RY:
            for (int s : DiagonalDirs)
                if (LineAllowed(pinMagnitude, x, s)) p = StepMove<side>(b, p, from, from + s);
            for (int s : OrthogonalDirs)
                if (LineAllowed(pinMagnitude, x, s)) p = SlideMoves<side>(b, p, from, s);
            break;
        case OU:
            p = KingMoves<side>(b, p, x);
            break;
        default:
            break;  // empty, wall and the non-pieces 13, 16, 29
    }
    return p;
}

// Moves of board pieces other than the king onto `to`, found from the side's attack word.
template <int side>
Te* MovesTo(const Board& b, Te* p, int to) {
    uint32_t w = b.Kiki(side)[to] & KIKI_ATTACK_MASK;
    uint32_t rays = w & KIKI_LONG_MASK;
    while (rays) {
        int d = __builtin_ctz(rays);
        rays &= rays - 1;
        int s = DirStep[d];
        int from = b.FirstOccupied(to, -s);
        // The x-ray cell beyond the enemy king carries a ray bit but no mover.
        if (!IsOwnPiece<side>(b.ban[from])) continue;
        int pinStep = b.pin[from];
        if (pinStep == 0 || Abs(pinStep) == Abs(s)) p = StepMove<side>(b, p, from, to);
    }
    uint32_t steps = w & KIKI_SHORT_MASK;
    while (steps) {
        int d = __builtin_ctz(steps);
        steps &= steps - 1;
        int s = DirStep[d];
        int from = to - s;
        if (b.ban[from] == (side | OU)) continue;
        // A knight step never matches a pin magnitude, so a pinned knight is left out here.
        int pinStep = b.pin[from];
        if (pinStep == 0 || Abs(pinStep) == Abs(s)) p = StepMove<side>(b, p, from, to);
    }
    return p;
}

// Would a pawn dropped on `to` mate at once? Read from the attack words before the drop.
template <int side>
bool PawnDropMate(const Board& b, int to) {
    constexpr int forward = side == SENTE ? -1 : +1;
    constexpr int defender = side ^ GOTE;
    int king = b.KingSquare(defender);
    if (king == 0 || king != to + forward) return false;
    const KikiArray& own = b.Kiki(side);
    const KikiArray& theirs = b.Kiki(defender);
    if ((own[to] & KIKI_ATTACK_MASK) == 0) return false;  // the king takes the pawn

    // Pieces that could take the pawn, the king's own bit left out. A pinned piece may still
    // take along its pin line: the pawn square lies between it and its king.
    uint32_t takers = theirs[to] & (KIKI_ATTACK_MASK & ~(1u << (side == SENTE ? 1 : 0)));
    uint32_t steps = takers & KIKI_SHORT_MASK;
    while (steps) {
        int d = __builtin_ctz(steps);
        steps &= steps - 1;
        int pinStep = b.pin[to - DirStep[d]];
        if (pinStep == 0 || Abs(pinStep) == Abs(DirStep[d])) return false;
    }
    uint32_t rays = takers & KIKI_LONG_MASK;
    while (rays) {
        int d = __builtin_ctz(rays);
        rays &= rays - 1;
        int pinStep = b.pin[b.FirstOccupied(to, -DirStep[d])];
        if (pinStep == 0 || Abs(pinStep) == Abs(DirStep[d])) return false;
    }

    // Escapes. The pawn cuts a ray that ran through its square on to a square beside the king,
    // so that ray no longer guards it.
    for (int offset : KingOrder) {
        int e = king + offset;
        if (e == to) continue;
        int code = b.ban[e];
        if (code == WALL || (code != EMPTY && PieceSide(code) == defender)) continue;
        if ((own[e] & KIKI_ATTACK_MASK & ~RayBitOfStep(e - to)) == 0) return false;
    }
    return true;
}

// Drops on the empty square `to`, by kind.
template <int side>
Te* DropsTo(const Board& b, Te* p, int to) {
    Mochigoma hand = b.Hand(side);
    if (hand == 0) return p;
    int r = RelRank<side>(to);
    auto drop = [to](int kind) {
        return Te(uint32_t(to) | (uint32_t(side | kind) << PIECE_SHIFT));
    };
    if ((hand & 0xFF) && r > 1 && !PawnOnFile(b, side, to >> 4) && !PawnDropMate<side>(b, to))
        *p++ = drop(FU);
    if ((hand & 0xF00) && r > 1) *p++ = drop(KY);
    if ((hand & 0xF000) && r > 2) *p++ = drop(KE);
    if (hand & 0xF0000) *p++ = drop(GI);
    if (hand & 0xF00000) *p++ = drop(KI);
    if (hand & 0xF000000) *p++ = drop(KA);
    if (hand & 0xF0000000) *p++ = drop(HI);
    return p;
}

[[noreturn]] void EvasionAssert() {
    fprintf(stderr, "Assert:%s:%d:[%s]\n", "Shogi", 1245,
            "(kiki & ~(KIKI_LONG_MASK | KIKI_SHORT_MASK)) == 0");
    fflush(stdout);
    abort();
}

template <int side>
Te* Evasions(const Board& b, Te* p, uint32_t checkWord) {
    if (checkWord & ~KIKI_ATTACK_MASK) EvasionAssert();
    if (checkWord & (checkWord - 1)) return KingMoves<side>(b, p, 0);  // double check
    int king = b.KingSquare(side);
    int d = __builtin_ctz(checkWord);
    if (d < 16) {
        p = MovesTo<side>(b, p, king - DirStep[d]);
        return KingMoves<side>(b, p, 0);
    }
    int s = DirStep[d];
    int checker = b.FirstOccupied(king, -s);
    p = MovesTo<side>(b, p, checker);
    p = KingMoves<side>(b, p, 0);
    for (int sq = king - s; sq != checker; sq -= s) p = MovesTo<side>(b, p, sq);
    if (b.Hand(side) != 0)
        for (int sq = king - s; sq != checker; sq -= s) p = DropsTo<side>(b, p, sq);
    return p;
}

template <int side>
Te* AllMoves(const Board& b, Te* p) {
    int king = b.KingSquare(side);
    if (king != 0) {
        uint32_t check = b.Kiki(side ^ GOTE)[king] & KIKI_ATTACK_MASK;
        if (check) return Evasions<side>(b, p, check);
    }
    if (!traceDone.load(std::memory_order_relaxed) &&
        !traceDone.exchange(true, std::memory_order_relaxed)) {
        Print("knpos[1]=0x%X, kind=0x%X\n", b.knpos[1], b.knkind[1]);
        Print("knpos[2]=0x%X, kind=0x%X\n", b.knpos[2], b.knkind[2]);
    }
    if (king != 0) p = KingMoves<side>(b, p, 0);
    for (int n = 3; n <= 40; ++n) {
        int sq = b.knpos[n];
        if (sq > 16 && (b.knkind[n] & GOTE_BIT) == side) p = PieceMoves<side>(b, p, sq, 0);
    }

    Mochigoma hand = b.Hand(side);
    if (hand == 0) return p;
    // Empty squares file by file, rank by rank: the order of every drop loop below.
    uint8_t empty[81];
    int fileEnd[10];
    bool pawnOnFile[10];
    int count = 0;
    fileEnd[0] = 0;
    for (int file = 1; file <= 9; ++file) {
        pawnOnFile[file] = false;
        for (int rank = 1; rank <= 9; ++rank) {
            int sq = file * 16 + rank;
            int code = b.ban[sq];
            if (code == EMPTY)
                empty[count++] = uint8_t(sq);
            else if (code == (side | FU))
                pawnOnFile[file] = true;
        }
        fileEnd[file] = count;
    }
    auto dropsOf = [&](int kind, int lastRanks) {
        uint32_t base = uint32_t(side | kind) << PIECE_SHIFT;
        for (int i = 0; i < count; ++i)
            if (RelRank<side>(empty[i]) > lastRanks) *p++ = Te(base | empty[i]);
    };
    if (hand & 0xFF) {
        // Only the square in front of the enemy king can be a mate by pawn drop.
        int enemyKing = b.KingSquare(side ^ GOTE);
        int mateSquare = enemyKing == 0 ? -1 : enemyKing - Dirs<side>::forward;
        uint32_t base = uint32_t(side | FU) << PIECE_SHIFT;
        for (int file = 1; file <= 9; ++file) {
            if (pawnOnFile[file]) continue;
            for (int i = fileEnd[file - 1]; i < fileEnd[file]; ++i) {
                int sq = empty[i];
                if (RelRank<side>(sq) <= 1) continue;
                if (sq == mateSquare && PawnDropMate<side>(b, sq)) continue;
                *p++ = Te(base | uint32_t(sq));
            }
        }
    }
    if (hand & 0xF00) dropsOf(KY, 1);
    if (hand & 0xF000) dropsOf(KE, 2);
    if (hand & 0xF0000) dropsOf(GI, 0);
    if (hand & 0xF00000) dropsOf(KI, 0);
    if (hand & 0xF000000) dropsOf(KA, 0);
    if (hand & 0xF0000000) dropsOf(HI, 0);
    return p;
}

}  // namespace

void SkipMoveGenTrace() {
    traceDone.store(true, std::memory_order_relaxed);
}

int Board::GenMoves(int side, Te* moves) const {
    Te* end = side == SENTE ? AllMoves<SENTE>(*this, moves) : AllMoves<GOTE>(*this, moves);
    return int(end - moves);
}

int Board::GenEvasions(int side, Te* moves, uint32_t checkWord) const {
    Te* end = side == SENTE ? Evasions<SENTE>(*this, moves, checkWord)
                            : Evasions<GOTE>(*this, moves, checkWord);
    return int(end - moves);
}

void Board::GenMovesTo(int side, int* count, Te* moves, int to) const {
    Te* p = moves + *count;
    p = side == SENTE ? MovesTo<SENTE>(*this, p, to) : MovesTo<GOTE>(*this, p, to);
    *count = int(p - moves);
}

void Board::GenDropsTo(int side, int* count, Te* moves, int to) const {
    Te* p = moves + *count;
    p = side == SENTE ? DropsTo<SENTE>(*this, p, to) : DropsTo<GOTE>(*this, p, to);
    *count = int(p - moves);
}

void Board::GenKingMoves(int side, int* count, Te* moves, int excludeLine) const {
    Te* p = moves + *count;
    p = side == SENTE ? KingMoves<SENTE>(*this, p, excludeLine)
                      : KingMoves<GOTE>(*this, p, excludeLine);
    *count = int(p - moves);
}

void Board::GenPieceMoves(int side, int* count, Te* moves, int from, int excludeLine) const {
    Te* p = moves + *count;
    p = side == SENTE ? PieceMoves<SENTE>(*this, p, from, excludeLine)
                      : PieceMoves<GOTE>(*this, p, from, excludeLine);
    *count = int(p - moves);
}

template <int side>
void Board::AddStepMove(int* count, Te* moves, int from, int displacement) const {
    *count = int(StepMove<side>(*this, moves + *count, from, from + displacement) - moves);
}

template <int side>
void Board::AddSlideMoves(int* count, Te* moves, int from, int step) const {
    int pinStep = pin[from];
    if (pinStep != 0 && Abs(pinStep) != Abs(step)) return;
    *count = int(SlideMoves<side>(*this, moves + *count, from, step) - moves);
}

bool Board::IsPawnDropMate(int side, int to) const {
    return side == SENTE ? PawnDropMate<SENTE>(*this, to) : PawnDropMate<GOTE>(*this, to);
}

template void Board::AddStepMove<SENTE>(int*, Te*, int, int) const;
template void Board::AddStepMove<GOTE>(int*, Te*, int, int) const;
template void Board::AddSlideMoves<SENTE>(int*, Te*, int, int) const;
template void Board::AddSlideMoves<GOTE>(int*, Te*, int, int) const;
