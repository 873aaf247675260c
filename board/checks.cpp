// Check generation straight from the position: line checks of rooks, bishops and lances, near
// checks from a constant table, discovered checks, and checking drops.
#include <emmintrin.h>

#include <cstdlib>
#include <initializer_list>

#include "shogi.h"

namespace {

// Kind sets: bit k for piece kind k (colour cleared).
constexpr uint16_t P = 1 << FU, N = 1 << KE, S = 1 << GI, G = 1 << KI;
constexpr uint16_t GOLDS = G | 1 << TO | 1 << NY | 1 << NK | 1 << NG;
constexpr uint16_t H = 1 << UM, D = 1 << RY;

struct NearCheckTarget {
    int8_t to;          // destination offset from the king (sente view)
    uint16_t plain;     // kinds that check by moving there without promotion
    uint16_t promoted;  // kinds that check by moving there with promotion
};

struct NearCheckRecord {
    int8_t from;  // origin offset from the king (sente view)
    int8_t count;
    NearCheckTarget targets[5];
};

// By decreasing rank offset, then decreasing file offset. The dragon's diagonal steps from +18
// and from -14 onto +1 are left out: a dragon there already checks along the rank or file it
// reaches by the slide, which the line checks produce.
constexpr NearCheckRecord NearCheckTable[31] = {
    {+36, 1, {{+18, N, 0}}},
    {+4, 2, {{+18, N, 0}, {-14, N, 0}}},
    {-28, 1, {{-14, N, 0}}},
    {+35, 1, {{+17, 0, N}}},
    {+19, 1, {{+1, 0, N}}},
    {+3, 2, {{+17, 0, N}, {-15, 0, N}}},
    {-13, 1, {{+1, 0, N}}},
    {-29, 1, {{-15, 0, N}}},
    {+34, 2, {{+17, S | GOLDS | D, S}, {+16, 0, N}}},
    {+18, 2, {{+17, S | GOLDS | H | D, P | S}, {+1, S | GOLDS | H, S}}},
    {+2,
     5,
     {{+17, S | GOLDS | D, S},
      {-15, S | GOLDS | D, S},
      {+16, 0, N},
      {-16, 0, N},
      {+1, P | S | GOLDS | H, P | S}}},
    {-14, 2, {{-15, S | GOLDS | H | D, P | S}, {+1, S | GOLDS | H, S}}},
    {-30, 2, {{-15, S | GOLDS | D, S}, {-16, 0, N}}},
    {+33, 2, {{+17, GOLDS | H | D, 0}, {+16, GOLDS | H | D, S}}},
    {+17, 2, {{+16, 0, P}, {-1, 0, N}}},
    {-15, 2, {{-16, 0, P}, {-1, 0, N}}},
    {-31, 2, {{-15, GOLDS | H | D, 0}, {-16, GOLDS | H | D, S}}},
    {+32, 3, {{+17, S | D, S}, {+16, GOLDS | H, 0}, {+15, S | D, 0}}},
    {+16, 3, {{+15, S, 0}, {+1, S, S}, {-1, 0, S}}},
    {-16, 3, {{-17, S, 0}, {+1, S, S}, {-1, 0, S}}},
    {-32, 3, {{-15, S | D, S}, {-16, GOLDS | H, 0}, {-17, S | D, 0}}},
    {+31, 2, {{+16, H | D, S}, {+15, H | D, 0}}},
    {+15, 2, {{+16, GOLDS, 0}, {-1, GOLDS, 0}}},
    {-1, 2, {{+16, 0, S}, {-16, 0, S}}},
    {-17, 2, {{-16, GOLDS, 0}, {-1, GOLDS, 0}}},
    {-33, 2, {{-16, H | D, S}, {-17, H | D, 0}}},
    {+30, 1, {{+15, S | D, 0}}},
    {+14, 2, {{+15, H | D, 0}, {-1, H | D, S}}},
    {-2, 3, {{+15, S | D, 0}, {-17, S | D, 0}, {-1, GOLDS | H, 0}}},
    {-18, 2, {{-17, H | D, 0}, {-1, H | D, S}}},
    {-34, 1, {{-17, S | D, 0}}},
};

constexpr bool IsOwn(int code, int side) {
    return code != EMPTY && code != WALL && (code & GOTE_BIT) == side;
}
inline bool IsEnemy(int code, int side) {
    return code != EMPTY && code != WALL && (code & GOTE_BIT) != side;
}
inline bool EmptyOrEnemy(int code, int side) { return code == EMPTY || IsEnemy(code, side); }
inline bool PinAllows(int pin, int step) { return pin == 0 || pin == step || pin == -step; }

inline void Append(int* count, Te* moves, Te te) { moves[(*count)++] = te; }

// A move that may promote: the promoting form, then the plain form marked as its twin.
inline void AppendBoth(int* count, Te* moves, int to, int from, int piece, int capture) {
    Append(count, moves, Te(to, from, 1, piece, capture));
    Append(count, moves, Te(Te(to, from, 0, piece, capture).value | TE_UNPROMOTE_BIT));
}

// True when every square strictly between a and b, walking by step, is empty. Callers pass
// squares on one line; a == b (only in an impossible position) is treated as blocked.
inline bool ClearBetween(const Board& board, int a, int b, int step) {
    if (a == b) return false;
    for (int sq = a + step; sq != b; sq += step)
        if (board.ban[sq] != EMPTY) return false;
    return true;
}

inline int Sign(int v) { return v > 0 ? 1 : -1; }

constexpr int NEAR_CHECK_RECORDS = int(sizeof(NearCheckTable) / sizeof(NearCheckTable[0]));

// Per record, the kinds that check from its origin by any of its targets.
struct RecordKindSets {
    uint16_t kinds[NEAR_CHECK_RECORDS];
    constexpr RecordKindSets() : kinds() {
        for (int r = 0; r < NEAR_CHECK_RECORDS; ++r)
            for (int i = 0; i < NearCheckTable[r].count; ++i)
                kinds[r] |=
                    NearCheckTable[r].targets[i].plain | NearCheckTable[r].targets[i].promoted;
    }
};
constexpr RecordKindSets NearCheckKinds;

// The origins of the table lie in a box of files -2..+2 and ranks -2..+4 from the king (sente
// view). Each file of the box is read as eight cells side by side, from rank -2 up for sente;
// for gote the box is turned round, so its files are read from rank -4 (board view) up. Per
// side and file of the box (in board order), the record bits of every set of own cells in it.
template <int side>
struct BoxRecords {
    uint32_t bits[5][256];
    constexpr BoxRecords() : bits() {
        int recordOfCell[5][8] = {};
        for (auto& file : recordOfCell)
            for (int& r : file) r = -1;
        for (int r = 0; r < NEAR_CHECK_RECORDS; ++r)
            for (int df = -2; df <= 2; ++df) {
                const int dr = NearCheckTable[r].from - 16 * df;
                if (dr < -2 || dr > 4) continue;
                if (side == SENTE)
                    recordOfCell[df + 2][dr + 2] = r;
                else
                    recordOfCell[2 - df][4 - dr] = r;
            }
        for (int file = 0; file < 5; ++file)
            for (int m = 0; m < 256; ++m)
                for (int j = 0; j < 8; ++j)
                    if ((m >> j & 1) && recordOfCell[file][j] >= 0)
                        bits[file][m] |= 1u << recordOfCell[file][j];
    }
};

// One bit per own piece in the eight cells of each half (a board file of the box).
template <int side>
inline uint32_t OwnCellsOf(__m128i cells) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i notPiece = _mm_or_si128(_mm_cmpeq_epi8(cells, zero),
                                          _mm_cmpeq_epi8(cells, _mm_set1_epi8(char(WALL))));
    const __m128i colour = _mm_and_si128(cells, _mm_set1_epi8(char(GOTE_BIT)));
    const __m128i ours =
        _mm_cmpeq_epi8(colour, side == SENTE ? zero : _mm_set1_epi8(char(GOTE_BIT)));
    return uint32_t(_mm_movemask_epi8(_mm_andnot_si128(notPiece, ours)));
}

inline __m128i EightCells(const uint8_t* p) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}

// The NearCheckTable pass. The origins holding own pieces are gathered first into one bit per
// record, without branches (five files of eight cells, compared at once), and only those
// records are then visited in table order.
template <int side>
void NearChecks(const Board& board, int* count, Te* moves) {
    constexpr int sign = side == SENTE ? 1 : -1;
    static_assert(NEAR_CHECK_RECORDS <= 32, "one bit per record");
    const int king = board.KingSquare(side ^ GOTE);
    static constexpr BoxRecords<side> box;
    // The box lies inside the cells and their guard for every square of the king.
    const uint8_t* first = &board.ban.cell[BAN_GUARD + king - 32 + (side == SENTE ? -2 : -4)];
    const uint32_t files01 =
        OwnCellsOf<side>(_mm_unpacklo_epi64(EightCells(first), EightCells(first + 16)));
    const uint32_t files23 =
        OwnCellsOf<side>(_mm_unpacklo_epi64(EightCells(first + 32), EightCells(first + 48)));
    const uint32_t file4 = OwnCellsOf<side>(EightCells(first + 64)) & 0xFF;
    uint32_t occupied = box.bits[0][files01 & 0xFF] | box.bits[1][files01 >> 8] |
                        box.bits[2][files23 & 0xFF] | box.bits[3][files23 >> 8] |
                        box.bits[4][file4];
    for (; occupied; occupied &= occupied - 1) {
        const int r = __builtin_ctz(occupied);
        const NearCheckRecord& record = NearCheckTable[r];
        const int from = king + sign * record.from;
        const int code = board.ban[from];
        const uint16_t kindBit = uint16_t(1u << (code & 0x0F));
        if ((NearCheckKinds.kinds[r] & kindBit) == 0) continue;
        for (int i = 0; i < record.count; ++i) {
            const NearCheckTarget& target = record.targets[i];
            const int to = king + sign * target.to;
            const int captured = board.ban[to];
            if (!EmptyOrEnemy(captured, side)) continue;
            if (!PinAllows(board.pin[from], to - from)) continue;
            if ((target.promoted & kindBit) &&
                (InPromotionZone(to, side) || InPromotionZone(from, side)))
                Append(count, moves, Te(to, from, 1, code, captured));
            if (target.plain & kindBit) Append(count, moves, Te(to, from, 0, code, captured));
        }
    }
}
// Keeps, in order, the first n moves that attack the king once made: made and taken back.
int KeepChecks(Board& board, int side, int king, Te* moves, int n) {
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        const Te te = moves[i];
        board.Move(side, te);
        const bool checks = (board.Kiki(side)[king] & KIKI_ATTACK_MASK) != 0;
        board.UndoMove(side, te);
        if (checks) moves[kept++] = te;
    }
    return kept;
}

}  // namespace

int Board::KingStepSquares(int side, int squares[8]) const {
    const int defender = side ^ GOTE;
    const int king = KingSquare(defender);
    const KikiArray& own = Kiki(side);
    // The reading of checks rests on the king standing out of check before the move.
    if (king == 0 || (own[king] & KIKI_ATTACK_MASK) != 0) return 0;
    int n = 0;
    for (int offset : {+1, +17, -15, +16, -16, +15, -17, -1}) {
        const int e = king + offset;
        const int there = ban[e];
        if (there == WALL || (there != EMPTY && PieceSide(there) == defender)) continue;
        // No ray of `side` reaches the king before the move, so none reaches beyond it once
        // the king has stepped away: the words before the move tell, except for the rays
        // through the square the piece leaves.
        if (own[e] & KIKI_ATTACK_MASK) continue;
        squares[n++] = e;
    }
    return n;
}

namespace {

// By the file and rank differences of two squares (Relation(a, b)): the attack bit of the
// one-step or knight pattern that leads from b to a (-1: none), and the step of the line
// through both with the bit of its ray (0 and -1: on no line).
struct SquareRelation {
    int8_t shortBit;
    int8_t rayBit;
    int8_t step;
};
struct RelationTable {
    SquareRelation at[17 * 17];
};
constexpr RelationTable MakeRelations() {
    RelationTable t{};
    for (auto& r : t.at) r = SquareRelation{-1, -1, 0};
    for (int file = -8; file <= 8; ++file)
        for (int rank = -8; rank <= 8; ++rank) {
            if (file == 0 && rank == 0) continue;
            SquareRelation& r = t.at[(file + 8) * 17 + rank + 8];
            for (int bit = 0; bit < 12; ++bit)
                if (DirStep[bit] == file * 16 + rank) r.shortBit = int8_t(bit);
            if (file != 0 && rank != 0 && file != rank && file != -rank) continue;
            const int fileStep = file > 0 ? 1 : file < 0 ? -1 : 0;
            const int rankStep = rank > 0 ? 1 : rank < 0 ? -1 : 0;
            r.step = int8_t(fileStep * 16 + rankStep);
            for (int bit = 16; bit < 24; ++bit)
                if (DirStep[bit] == r.step) r.rayBit = int8_t(bit);
        }
    return t;
}
constexpr RelationTable Relations = MakeRelations();

inline const SquareRelation& Relation(int a, int b) {
    return Relations.at[(SquareFile(a) - SquareFile(b) + 8) * 17 + SquareRank(a) - SquareRank(b) + 8];
}

// Whether a ray along the line from `start` reaches `target`, all squares between empty but
// for `vacated` and `king`.
inline bool LineOpen(const Board& b, int start, int target, int step, int vacated, int king) {
    for (int sq = start + step; sq != target; sq += step)
        if (sq != king && sq != vacated && b.ban[sq] != EMPTY) return false;
    return true;
}

// The squares of `squares` that no piece of `side` covers once it has played `check`; with
// `first`, stops at the first one.
template <bool first>
int UncoveredAfterCheck(const Board& b, int side, Te check, const int* squares, int count) {
    const int king = b.KingSquare(side ^ GOTE);
    const KikiArray& own = b.Kiki(side);
    const int to = check.to();
    const bool drop = check.IsDrop();
    const int from = drop ? 0 : check.from();
    const int code = drop ? check.piece() : b.ban[from] | (check.promote() ? PROMOTED_BIT : 0);
    const uint32_t pattern = PieceKikiPattern[code];
    // Rays of `side` that the moving piece stops at its square run on once it has left.
    const uint32_t opened = drop ? 0 : own[from] & KIKI_LONG_MASK;
    int uncovered = 0;
    for (int i = 0; i < count; ++i) {
        const int e = squares[i];
        // The piece's own squares: guarded or not, not worth telling here.
        if (e == to || e == from) continue;
        const SquareRelation& fromTo = Relation(e, to);
        bool covered = fromTo.shortBit >= 0 && (pattern >> fromTo.shortBit & 1);
        if (!covered && fromTo.rayBit >= 0 && (pattern >> fromTo.rayBit & 1))
            covered = LineOpen(b, to, e, fromTo.step, from, king);
        if (!covered && opened != 0) {
            const SquareRelation& beyond = Relation(e, from);
            if (beyond.rayBit >= 0 && (opened >> beyond.rayBit & 1))
                covered = LineOpen(b, from, e, beyond.step, from, king);
        }
        if (!covered && ++uncovered && first) break;
    }
    return uncovered;
}

}  // namespace

bool Board::CheckLeavesKingMove(int side, Te check, const int* squares, int count) const {
    return UncoveredAfterCheck<true>(*this, side, check, squares, count) != 0;
}

int Board::KingFlightsAfterCheck(int side, Te check, const int* squares, int count) const {
    return UncoveredAfterCheck<false>(*this, side, check, squares, count);
}

bool Board::CheckLeavesKingMove(int side, Te check) const {
    int squares[8];
    return CheckLeavesKingMove(side, check, squares, KingStepSquares(side, squares));
}

int Board::MakeChecks(int side, Te* moves, uint8_t* pawnDropMateSeen) {
    const int enemy = side ^ GOTE;
    const int king = KingSquare(enemy);
    if (king == 0) return 0;
    const int ownKing = KingSquare(side);
    if (ownKing != 0) {
        uint32_t checkWord = Kiki(enemy)[ownKing] & KIKI_ATTACK_MASK;
        if (checkWord != 0) {
            return KeepChecks(*this, side, king, moves, GenEvasions(side, moves, checkWord));
        }
    }
    int count = 0;
    GenMoveChecks(side, &count, moves);
    // Duplicates share a destination: a move to a square no kept move goes to is new.
    uint64_t destinations[BAN_SIZE / 64] = {};
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        const uint32_t id = moves[i].Id();
        const int to = moves[i].to();
        const uint64_t bit = uint64_t(1) << (to & 63);
        bool seen = false;
        if (destinations[to >> 6] & bit)
            for (int j = 0; j < kept && !seen; ++j) seen = moves[j].Id() == id;
        destinations[to >> 6] |= bit;
        if (!seen) moves[kept++] = moves[i];
    }
    count = kept;
    GenDropChecks(side, &count, moves, pawnDropMateSeen);
    return count;
}

void Board::GenMoveChecks(int side, int* count, Te* moves) const {
    GenLineChecks(side, count, moves);
    if (side == SENTE)
        NearChecks<SENTE>(*this, count, moves);
    else
        NearChecks<GOTE>(*this, count, moves);
}

void Board::GenLineChecks(int side, int* count, Te* moves) const {
    if (side == SENTE)
        GenLineChecksAs<SENTE>(count, moves);
    else
        GenLineChecksAs<GOTE>(count, moves);
}

// The side is a constant here: every test on it folds away.
template <int side>
void Board::GenLineChecksAs(int* count, Te* moves) const {
    const int king = KingSquare(side ^ GOTE);
    const int kf = SquareFile(king), kr = SquareRank(king);

    // Stage A: rooks and dragons.
    for (int n = 3; n <= 4; ++n) {
        const int r = knpos[n], code = knkind[n];
        if (r <= 16 || (code & GOTE_BIT) != side) continue;
        const bool rook = (code & 0x0F) == HI;
        const int rf = SquareFile(r), rr = SquareRank(r);
        if (rf == kf || rr == kr) {
            const int e = rf == kf ? Sign(rr - kr) : 16 * Sign(rf - kf);
            const int p = FirstOccupied(king, e);
            if (p == r || FirstOccupied(p, e) != r) continue;
            if (IsOwn(ban[p], side)) {
                GenPieceMoves(side, count, moves, p, e);
            } else if (PinAllows(pin[r], e)) {
                if (rook && (InPromotionZone(p, side) || InPromotionZone(r, side)))
                    AppendBoth(count, moves, p, r, code, ban[p]);
                else
                    Append(count, moves, Te(p, r, 0, code, ban[p]));
            }
            continue;
        }
        // Corner on the king's file, reached along the rook's rank.
        const int c1 = MakeSquare(kf, rr);
        if (PinAllows(pin[r], 16) && EmptyOrEnemy(ban[c1], side) &&
            ClearBetween(*this, r, c1, 16 * Sign(kf - rf)) &&
            ClearBetween(*this, c1, king, Sign(kr - rr))) {
            if (rook && InPromotionZone(r, side))
                AppendBoth(count, moves, c1, r, code, ban[c1]);
            else
                Append(count, moves, Te(c1, r, 0, code, ban[c1]));
        }
        // Corner on the king's rank, reached along the rook's file.
        const int c2 = MakeSquare(rf, kr);
        if (PinAllows(pin[r], 1) && EmptyOrEnemy(ban[c2], side) &&
            ClearBetween(*this, r, c2, Sign(kr - rr)) &&
            ClearBetween(*this, c2, king, 16 * Sign(kf - rf))) {
            if (rook && (InPromotionZone(r, side) || InPromotionZone(c2, side)))
                AppendBoth(count, moves, c2, r, code, ban[c2]);
            else
                Append(count, moves, Te(c2, r, 0, code, ban[c2]));
        }
        if (!rook) {
            for (int step : {-17, -15, +15, +17}) {
                const int d = r + step;
                if (!PinAllows(pin[r], step) || !EmptyOrEnemy(ban[d], side)) continue;
                if (SquareRank(d) == kr && ClearBetween(*this, d, king, 16 * Sign(kf - SquareFile(d))))
                    Append(count, moves, Te(d, r, 0, code, ban[d]));
                if (SquareFile(d) == kf && ClearBetween(*this, d, king, Sign(kr - SquareRank(d))))
                    Append(count, moves, Te(d, r, 0, code, ban[d]));
            }
        }
        for (int diagonal : {-17, -15, +17, +15}) {
            // Of the rays v = +16, +1, -16, -1 from t only the one toward r can meet it.
            const int t = king + diagonal;
            const int v = SquareFile(t) == rf   ? (r > t ? 1 : -1)
                          : SquareRank(t) == rr ? (r > t ? 16 : -16)
                                                : 0;
            if (v == 0 || !EmptyOrEnemy(ban[t], side)) continue;
            if (FirstOccupied(t, v) != r || !PinAllows(pin[r], v)) continue;
            if (!rook)
                Append(count, moves, Te(t, r, 0, code, ban[t]));
            else if (InPromotionZone(r, side) || InPromotionZone(t, side))
                Append(count, moves, Te(t, r, 1, code, ban[t]));
        }
    }

    // Stage B: bishops and horses.
    const int kSum = kf + kr, kDiff = kr - kf;
    for (int n = 5; n <= 6; ++n) {
        const int b = knpos[n], code = knkind[n];
        if (b <= 16 || (code & GOTE_BIT) != side) continue;
        const bool bishop = (code & 0x0F) == KA;
        const int bf = SquareFile(b), br = SquareRank(b);
        const int bSum = bf + br, bDiff = br - bf;
        // A square beside the bishop or beside the king lies on a diagonal of the other only
        // when their sums or their differences are one apart.
        const bool diagonalNextToKing =
            std::abs(bSum - kSum) == 1 || std::abs(bDiff - kDiff) == 1;
        for (int d : {15, 17}) {
            // A walk from the king by d (toward the bishop) meets it only on their common
            // diagonal: equal file plus rank for steps of 15, equal rank minus file for 17.
            if (d == 15 ? bSum != kSum : bDiff != kDiff) continue;
            if (b < king) d = -d;
            const int p = FirstOccupied(king, d);
            if (ban[p] == WALL || p == b || FirstOccupied(p, d) != b) continue;
            if (IsOwn(ban[p], side)) {
                GenPieceMoves(side, count, moves, p, d);
            } else if (PinAllows(pin[b], d)) {
                if (bishop && (InPromotionZone(p, side) || InPromotionZone(b, side)))
                    AppendBoth(count, moves, p, b, code, ban[p]);
                else
                    Append(count, moves, Te(p, b, 0, code, ban[p]));
            }
        }
        if (bSum != kSum && bDiff != kDiff) {
            if (((bSum ^ kSum) & 1) != 0) {
                // Other square colour: only a horse's orthogonal step can reach a diagonal.
                if (!bishop && diagonalNextToKing) {
                    for (int step : {-16, -1, +1, +16}) {
                        const int d = b + step;
                        if (!PinAllows(pin[b], step) || !EmptyOrEnemy(ban[d], side)) continue;
                        const int df = SquareFile(d), dr = SquareRank(d);
                        if (df + dr == kSum && ClearBetween(*this, d, king, 15 * Sign(king - d)))
                            Append(count, moves, Te(d, b, 0, code, ban[d]));
                        if (dr - df == kDiff && ClearBetween(*this, d, king, 17 * Sign(king - d)))
                            Append(count, moves, Te(d, b, 0, code, ban[d]));
                    }
                }
            } else {
                // Intersections of the bishop's diagonals with the king's.
                struct Intersection {
                    int file, rank, pinStep, firstStep, secondStep;
                };
                const Intersection crossings[2] = {
                    {(kSum - bDiff) / 2, (kSum + bDiff) / 2, 17, 17, 15},
                    {(bSum - kDiff) / 2, (bSum + kDiff) / 2, 15, 15, 17},
                };
                for (const Intersection& x : crossings) {
                    if (x.file < 1 || x.file > 9 || x.rank < 1 || x.rank > 9) continue;
                    const int i = MakeSquare(x.file, x.rank);
                    if (!PinAllows(pin[b], x.pinStep) || IsOwn(ban[i], side)) continue;
                    if (!ClearBetween(*this, b, i, x.firstStep * Sign(i - b)) ||
                        !ClearBetween(*this, i, king, x.secondStep * Sign(king - i)))
                        continue;
                    if (!bishop || (!InPromotionZone(i, side) && !InPromotionZone(b, side)))
                        Append(count, moves, Te(i, b, 0, code, ban[i]));
                    else
                        AppendBoth(count, moves, i, b, code, ban[i]);
                }
            }
        }
        if (diagonalNextToKing) {
            for (int orthogonal : {+16, +1, -16, -1}) {
                // Of the rays v = -17, -15, +17, +15 from t only the one toward b can meet it.
                const int t = king + orthogonal;
                const int tf = SquareFile(t), tr = SquareRank(t);
                const int v = tr - tf == bDiff  ? (b > t ? 17 : -17)
                              : tr + tf == bSum ? (b > t ? 15 : -15)
                                                : 0;
                if (v == 0 || !EmptyOrEnemy(ban[t], side)) continue;
                if (FirstOccupied(t, v) != b || !PinAllows(pin[b], v)) continue;
                if (!bishop)
                    Append(count, moves, Te(t, b, 0, code, ban[t]));
                else if (InPromotionZone(b, side) || InPromotionZone(t, side))
                    Append(count, moves, Te(t, b, 1, code, ban[t]));
            }
        }
    }

    // Stage C: lances, from the attacker's side of the king.
    const int c = side == SENTE ? 1 : -1;
    for (int n = 19; n <= 22; ++n) {
        const int l = knpos[n], code = knkind[n];
        if (l <= 16 || code != (KY | side)) continue;
        const int lf = SquareFile(l), lr = SquareRank(l);
        if (side == SENTE ? lr <= kr : lr >= kr) continue;
        if (lf == kf) {
            const int p = FirstOccupied(king, c);
            if (p == l || FirstOccupied(p, c) != l) continue;
            if (IsOwn(ban[p], side)) {
                GenPieceMoves(side, count, moves, p, 1);
            } else if (PinAllows(pin[l], c)) {
                if (p == king + c) {
                    if (InPromotionZone(p, side)) Append(count, moves, Te(p, l, 1, code, ban[p]));
                    Te plain(p, l, 0, code, ban[p]);
                    if (SquareRank(p) == (side == SENTE ? 2 : 8)) plain.value |= TE_UNPROMOTE_BIT;
                    Append(count, moves, plain);
                } else {
                    Append(count, moves, Te(p, l, 0, code, ban[p]));
                }
            }
        } else if (lf == kf + 1 || lf == kf - 1) {
            int d = MakeSquare(lf, kr), e = d + c;
            bool moved = false;
            if (IsOwn(ban[d], side) || IsEnemy(ban[e], side)) {
                d = e;
                e += c;
                moved = true;
            }
            int p = e;
            while (ban[p] == EMPTY) p += c;
            if (p != l || !PinAllows(pin[l], c)) continue;
            if (!InPromotionZone(d, side)) continue;
            if (EmptyOrEnemy(ban[d], side)) Append(count, moves, Te(d, l, 1, code, ban[d]));
            const bool nearEdge = side == SENTE ? kr <= 2 : kr >= 8;
            if (!moved && nearEdge && l != e) Append(count, moves, Te(e, l, 1, code, ban[e]));
        }
    }
}

void Board::GenDropChecks(int side, int* count, Te* moves, uint8_t* pawnDropMateSeen) const {
    if (side == SENTE)
        GenDropChecksAs<SENTE>(count, moves, pawnDropMateSeen);
    else
        GenDropChecksAs<GOTE>(count, moves, pawnDropMateSeen);
}

template <int side>
void Board::GenDropChecksAs(int* count, Te* moves, uint8_t* pawnDropMateSeen) const {
    const int king = KingSquare(side ^ GOTE);
    const Mochigoma hand = Hand(side);
    const int sign = side == SENTE ? 1 : -1;
    auto drop = [&](int kind, int to) {
        if (ban[to] == EMPTY) Append(count, moves, Te(to, 0, 0, side | kind, 0));
    };
    if (HandCount(hand, KI))
        for (int o : {+1, +17, -15, +16, -16, -1}) drop(KI, king + sign * o);
    if (HandCount(hand, GI))
        for (int o : {+1, -17, -15, +15, +17}) drop(GI, king + sign * o);
    if (HandCount(hand, KE) && (side == SENTE ? SquareRank(king) <= 7 : SquareRank(king) >= 3)) {
        drop(KE, king + sign * -14);
        drop(KE, king + sign * +18);
    }
    const int front = king + sign;
    if (HandCount(hand, KY))
        for (int sq = front; ban[sq] == EMPTY; sq += sign) drop(KY, sq);
    if (HandCount(hand, FU) && ban[front] == EMPTY) {
        if (!PawnOnFile(*this, side, SquareFile(king))) {
            if (IsPawnDropMate(side, front))
                *pawnDropMateSeen = 1;
            else
                drop(FU, front);
        }
    }
    // Slider drops walk the four rays outward together, nearest squares first.
    auto rays = [&](int kind, const int (&steps)[4]) {
        int sq[4] = {king, king, king, king};
        bool open[4] = {true, true, true, true};
        for (bool any = true; any;) {
            any = false;
            for (int i = 0; i < 4; ++i) {
                if (!open[i]) continue;
                sq[i] += steps[i];
                if (ban[sq[i]] != EMPTY) {
                    open[i] = false;
                    continue;
                }
                drop(kind, sq[i]);
                any = true;
            }
        }
    };
    static const int diagonals[4] = {-17, -15, +15, +17};
    static const int orthogonals[4] = {-16, -1, +1, +16};
    if (HandCount(hand, KA)) rays(KA, diagonals);
    if (HandCount(hand, HI)) rays(HI, orthogonals);
}

// Without an opposing king nothing gives check; the references would otherwise test the wall
// word at square 0.
int Board::MakeChecks_old2(int side, Te* moves) {
    const int king = KingSquare(side ^ GOTE);
    if (king == 0) return 0;
    return KeepChecks(*this, side, king, moves, GenMoves(side, moves));
}

int Board::MakeChecks_copy(int side, Te* moves) const {
    const int king = KingSquare(side ^ GOTE);
    if (king == 0) return 0;
    int n = GenMoves(side, moves);
    if (n <= 0) return 0;
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        Board scratch = *this;
        scratch.Move(side, moves[i]);
        if (scratch.Kiki(side)[king] & KIKI_ATTACK_MASK) moves[kept++] = moves[i];
    }
    return kept;
}
