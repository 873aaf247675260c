// Encodings and Board set-up: key table, numbering, material, attack words, king lines, pins
// and the set-up failures.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "board/shogi.h"
#include "sfen.h"

namespace {

// The square is written as 0xFR, file in the high nibble and rank in the low one, and the code is
// a piece kind with GOTE added for the second player.
struct Placed {
    int sq;
    int code;
};

// A diagram from a list of pieces; hands from (index, count) pairs.
Board MakeBoard(std::initializer_list<Placed> pieces,
                std::initializer_list<std::pair<int, int>> handCounts = {}) {
    unsigned char cells[81] = {};
    int hands[24] = {};
    // The diagram runs rank by rank with file 9 first, so the square has to be turned round: 0x52
    // gives (2 - 1) * 9 + (9 - 5) = 13.
    for (const Placed& p : pieces) cells[(p.sq % 16 - 1) * 9 + (9 - p.sq / 16)] = uint8_t(p.code);
    for (auto& h : handCounts) hands[h.first] = h.second;
    return Board(cells, hands);
}

// The side to move is read and then dropped, because Board is built from the cells and hands
// alone.
Board FromSfen(const char* sfen) {
    unsigned char cells[81];
    int hands[24];
    int side;
    EXPECT_TRUE(SfenToDiagram(sfen, cells, hands, &side)) << sfen;
    return Board(cells, hands);
}

const char* const INITIAL_SFEN = "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1";

}  // namespace

TEST(Encoding, MoveFieldsAndIdentity) {
    Te drop(0x55, 0, 0, GI + GOTE, 0);
    EXPECT_EQ(drop.to(), 0x55);
    EXPECT_EQ(drop.from(), 0);
    EXPECT_EQ(drop.piece(), 20);
    EXPECT_EQ(drop.capture(), 0);
    EXPECT_TRUE(drop.IsDrop());

    Te promoting(0x23, 0x24, 1, FU, KI + GOTE);
    EXPECT_EQ(promoting.to(), 0x23);
    EXPECT_EQ(promoting.from(), 0x24);
    EXPECT_EQ(promoting.promote(), 1);
    EXPECT_EQ(promoting.piece(), 1);
    EXPECT_EQ(promoting.capture(), 21);
    EXPECT_FALSE(promoting.IsDrop());
    // The marked twin is the same board move without promotion. Its Id must still differ from the
    // promoting move's, or a lookup by Id would mix up the two choices.
    Te twin(Te(0x23, 0x24, 0, FU, KI + GOTE).value | TE_UNPROMOTE_BIT);
    EXPECT_EQ(twin.unpromote(), 1);
    EXPECT_NE(twin.Id(), promoting.Id());

    Te plain(0x23, 0x24, 0, FU, 0);
    // SameMove has to look past both the capture field and the non-promotion mark: plain has
    // neither, twin has both.
    EXPECT_TRUE(plain.SameMove(twin));
    EXPECT_TRUE(plain.SameMove(Te(0x23, 0x24, 0, FU, KI + GOTE)));
    EXPECT_LT(plain.value, 0x10000000u);
}

TEST(Encoding, PieceCodes) {
    EXPECT_EQ(HandKind(RY + GOTE), HI);  // a captured dragon is a rook in hand
    EXPECT_EQ(HandKind(OU), 0);
    EXPECT_EQ(PieceSide(WALL), SENTE);  // so sente tests must exclude the wall first
    EXPECT_TRUE(IsPromoted(TO + GOTE));
    EXPECT_FALSE(IsPromoted(OU + GOTE));
    // 13 and 29 would be a promoted gold of either side, which does not exist, 16 is the gote bit
    // without a kind, and 32 lies past the last code.
    for (int code : {13, 16, 29, 32, 0x80}) EXPECT_FALSE(IsPieceCode(code)) << code;
    // One word packs all counts of a hand, pawns in the lowest bits and rooks from bit 28, so
    // 0x20000012 must read back as 2 rooks and 18 pawns with neither field spilling into the
    // other.
    EXPECT_EQ(HandCount(0x10000000u * 2 + 18, HI), 2);
    EXPECT_EQ(HandCount(0x10000000u * 2 + 18, FU), 18);
    EXPECT_EQ(HandCount(HandAdd(0, KY), KY), 1);
}

// The initial position holds every piece of the game once: its count of each kind is the limit,
// and the piece numbers of each kind have room for exactly that many.
TEST(Encoding, PieceCountLimitsAreTheInitialPositionsPieces) {
    const Board board = FromSfen(INITIAL_SFEN);
    int counts[9] = {};
    // The range also passes values that are no squares, such as 0x1A, so IsBoardSquare has to be
    // asked before the cell is read.
    for (int sq = 0x11; sq <= 0x99; ++sq)
        if (IsBoardSquare(sq) && board.ban[sq] != EMPTY) {
            const int kind = PieceKindOf(board.ban[sq]);
            // HandKind folds promoted pieces into their base kind but returns 0 for a king, so
            // kings are counted under OU directly.
            ++counts[kind == OU ? OU : HandKind(kind)];
        }
    for (int kind = FU; kind <= OU; ++kind) {
        EXPECT_EQ(counts[kind], PieceCountLimit[kind]) << kind;
        // Kings own the fixed numbers 1 and 2 and so need no range. The other kinds own a closed
        // range, for example 7 to 10 for the four golds.
        const int numbers = kind == OU ? 2 : KnLast[kind] - KnFirst[kind] + 1;
        EXPECT_EQ(numbers, PieceCountLimit[kind]) << kind;
    }
}

TEST(KeyTable, Rand64SequenceAndFilling) {
    // Marsaglia's xorshift64 (13, 7, 17) from 88172645463325252: its first published outputs are
    // the first keys drawn, for piece code 1 on squares 0x11, 0x12, 0x13.
    EXPECT_EQ(PieceKey[1][0x11], 8748534153485358512ULL);
    EXPECT_EQ(PieceKey[1][0x12], 3040900993826735515ULL);
    EXPECT_EQ(PieceKey[1][0x13], 3453997556048239312ULL);
    // Code 0 is the empty square, and its zero keys mean that XORing an empty cell leaves a hash
    // unchanged.
    for (int sq = 0; sq < 256; ++sq) EXPECT_EQ(PieceKey[0][sq], 0u) << sq;
    for (int code = 1; code < 32; ++code) {
        // 0x9A, one past the last square 0x99, still holds a key while 0x10 and 0x9B hold none, so
        // these three checks fix both ends of the filled range.
        EXPECT_NE(PieceKey[code][0x9A], 0u) << code;
        EXPECT_EQ(PieceKey[code][0x10], 0u) << code;
        EXPECT_EQ(PieceKey[code][0x9B], 0u) << code;
    }
}

TEST(BoardSetup, InitialPositionKeyAndMaterial) {
    Board board = FromSfen(INITIAL_SFEN);
    uint64_t key = 0;
    int occupied = 0;
    for (int sq = 0x11; sq <= 0x99; ++sq) {
        if (!IsBoardSquare(sq) || board.ban[sq] == EMPTY) continue;
        // The key is rebuilt from the cells alone, one XOR for each piece on its square, and must
        // equal what the constructor stored.
        key ^= PieceKey[board.ban[sq]][sq];
        ++occupied;
    }
    // Guards the comparison below: a board that came out empty would also give matching keys, both
    // zero.
    EXPECT_EQ(occupied, 40);
    EXPECT_EQ(board.hashKey, key);
    EXPECT_EQ(board.material, 0);
    EXPECT_EQ(board.knpos[1], 0x59);
    EXPECT_EQ(board.knpos[2], 0x51);

    // Both rooks of the initial position are on the board, so the extra rook needs room.
    Board kings = FromSfen("4k4/9/9/9/9/9/9/9/4K4 b - 1");
    Board withRook = FromSfen("4k4/9/9/9/9/9/9/9/4K4 b R 1");
    Board gotesRook = FromSfen("4k4/9/9/9/9/9/9/9/4K4 b r 1");
    EXPECT_EQ(kings.material, 0);
    // Material is counted from sente's side and includes the hands, so the same rook is worth +647
    // in sente's hand and -647 in gote's.
    EXPECT_EQ(withRook.material, 647);
    EXPECT_EQ(gotesRook.material, -647);
    EXPECT_EQ(withRook.hashKey, kings.hashKey);  // hands are not part of the key
    EXPECT_EQ(withRook.handS, 0x10000000u);
}

// Numbers go to board pieces first and to the hand afterwards. Within rank 2 the lower file is met
// first, the reverse of the diagram's cell order, so the gold on 0x12 gets 7, the one on 0x52 gets
// 8 and the one in hand 9.
TEST(BoardSetup, PiecesNumberedInScanOrder) {
    Board board = MakeBoard({{0x52, KI}, {0x12, KI}, {0x51, OU + GOTE}}, {{KI, 1}});
    EXPECT_EQ(board.kn[0x12], 7);  // rank 2, file 1 comes first
    EXPECT_EQ(board.kn[0x52], 8);
    // A piece in sente's hand has position 1 instead of a square. Squares start at 0x11, so the
    // two cannot be confused, and 0 means that the number is not in use.
    EXPECT_EQ(board.knpos[9], 1);
    EXPECT_EQ(board.knkind[9], KI);
    EXPECT_EQ(board.knpos[1], 0);  // no sente king
    EXPECT_EQ(board.knpos[2], 0x51);
    EXPECT_EQ(board.handS, 0x100000u);
}

// Bit 16 stands for a slide with step -1. The rook on 0x59 marks every square up to the king on
// 0x55 and one more, 0x54, because a king stepping back along the ray would still be attacked
// there. The ray ends after that one square.
TEST(BoardSetup, RookRayWithXrayBeyondKing) {
    Board board = MakeBoard({{0x59, HI}, {0x55, OU + GOTE}});
    for (int sq : {0x58, 0x57, 0x56, 0x55, 0x54}) EXPECT_EQ(board.kikiS[sq] & 0x10000, 0x10000u) << sq;
    EXPECT_EQ(board.kikiS[0x53] & 0x10000, 0u);

    Board edge = MakeBoard({{0x59, HI}, {0x51, OU + GOTE}});
    for (int sq = 0x52; sq <= 0x58; ++sq) EXPECT_EQ(edge.kikiS[sq] & 0x10000, 0x10000u) << sq;
    EXPECT_EQ(edge.kikiS[0x51] & 0x10000, 0x10000u);
    EXPECT_EQ(edge.kikiS[0x50] & KIKI_ATTACK_MASK, 0u);  // the wall beyond the king is not marked

    // The x-ray cell is marked whatever it holds; a ray stops at its own king.
    Board blocked = MakeBoard({{0x59, HI}, {0x55, OU + GOTE}, {0x54, KI + GOTE}, {0x19, KY}, {0x15, OU}});
    EXPECT_EQ(blocked.kikiS[0x54] & 0x10000, 0x10000u);
    // The lance on 0x19 reaches its own king on 0x15 and protects that square, but the extra
    // square is given only behind an enemy king, so 0x14 stays clear.
    EXPECT_EQ(blocked.kikiS[0x15] & 0x10000, 0x10000u);
    EXPECT_EQ(blocked.kikiS[0x14] & 0x10000, 0u);
}

TEST(BoardSetup, KnightAndBishopDoubleAttack) {
    // Gote king on 0x53, sente knight on 0x65 (0x53 + 18), sente bishop on 0x97 (ray -17... ).
    Board board = MakeBoard({{0x53, OU + GOTE}, {0x65, KE}, {0x97, KA}});
    uint32_t attack = board.kikiS[0x53] & KIKI_ATTACK_MASK;
    // Each attacker sets the bit of its own direction, so the number of set bits tells a double
    // check from a single one.
    EXPECT_EQ(__builtin_popcount(attack), 2);
    // The mask 0x300 covers both sente knight steps, bits 8 and 9. Only bit 8, step -18, may be
    // set, since 0x65 - 18 = 0x53.
    EXPECT_EQ(attack & 0x300, 0x100u);
    EXPECT_EQ(attack & KIKI_LONG_MASK, 0x100000u);  // bishop moving -17 (toward file 1, rank 1)
    EXPECT_TRUE(board.InCheck(GOTE));
}

TEST(BoardSetup, KingLinesAndPin) {
    Board board = MakeBoard({{0x51, OU + GOTE}, {0x53, GI + GOTE}, {0x59, HI}});
    // A pin is stored as the step from the pinned piece toward its king: from 0x53 to 0x51 that is
    // -1.
    EXPECT_EQ(board.pin[0x53], -1);
    // King lines are kept in the word of the king's own side and, unlike attacks, run through
    // pieces to the edge. Bit 24 stands for step -1 toward the king, so the silver on 0x53 and the
    // rook on 0x59 do not end the line.
    for (int sq = 0x52; sq <= 0x59; ++sq) EXPECT_EQ(board.kikiG[sq] & 0x01000000, 0x01000000u) << sq;
    EXPECT_EQ(board.kikiG[0x51] & KIKI_KINGLINE_MASK, 0u);
    for (int sq = 0x11; sq <= 0x99; ++sq) {
        if (!IsBoardSquare(sq)) continue;
        // There is no sente king on this board, so no sente word may carry a king-line bit.
        EXPECT_EQ(board.kikiS[sq] & KIKI_KINGLINE_MASK, 0u) << sq;
    }

    // Gold between the sente king and a gote lance: pinned with the step toward the king;
    // a second piece between them lifts the pin.
    Board gold = MakeBoard({{0x59, OU}, {0x55, KI}, {0x51, KY + GOTE}});
    EXPECT_EQ(gold.pin[0x55], +1);
    Board two = MakeBoard({{0x59, OU}, {0x55, KI}, {0x57, FU}, {0x51, KY + GOTE}});
    EXPECT_EQ(two.pin[0x55], 0);
    EXPECT_EQ(two.pin[0x57], 0);
}

// ---------------------------------------------------------------------------
// Attack words, king lines and pins recomputed by brute force from the rules of movement.
// ---------------------------------------------------------------------------

namespace {

struct Delta {
    int file, rank;
};

// Sente movement by kind in (file, rank) deltas; rank -1 is forward. Gote negates them.
void Pattern(int kind, std::vector<Delta>* steps, std::vector<Delta>* slides) {
    const std::vector<Delta> gold = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}, {-1, -1}, {1, -1}};
    const std::vector<Delta> diagonals = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    const std::vector<Delta> orthogonals = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
    switch (kind) {
        case FU: *steps = {{0, -1}}; break;
        case KY: *slides = {{0, -1}}; break;
        case KE: *steps = {{-1, -2}, {1, -2}}; break;
        case GI: *steps = {{0, -1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}}; break;
        case KI: case TO: case NY: case NK: case NG: *steps = gold; break;
        case KA: *slides = diagonals; break;
        case HI: *slides = orthogonals; break;
        case OU: *steps = gold; steps->push_back({-1, 1}); steps->push_back({1, 1}); break;
        case UM: *steps = orthogonals; *slides = diagonals; break;
        case RY: *steps = diagonals; *slides = orthogonals; break;
        default: break;
    }
}

// The bit that DirStep gives the square offset o, among bits first..last.
int BitOf(int offset, int first, int last) {
    // The same offset appears once per group, which is why the caller names the range: -1 is bit 0
    // as a single step, bit 16 as a slide and bit 24 as a king line. Bits 12 to 15 belong to no
    // group.
    static const int dirStep[32] = {-1, +1, -16, +16, -17, +15, -15, +17, -18, +14, -14, +18,
                                    0,  0,  0,   0,   -1,  +1,  -16, +16, -17, +15, -15, +17,
                                    -1, +1, -16, +16, -17, +15, -15, +17};
    for (int b = first; b <= last; ++b)
        if (dirStep[b] == offset) return b;
    return -1;
}

bool OnBoard(int file, int rank) { return file >= 1 && file <= 9 && rank >= 1 && rank <= 9; }

// Index 0 is sente and 1 is gote, and squares index the arrays directly, the largest being 0x99 =
// 153. A pin of 0 means that the piece is free.
struct Expected {
    uint32_t kiki[2][192] = {};
    int pin[160] = {};
};

// Works in two passes: first the steps and slides of every piece, then the lines and pins around
// each king. Cells and king squares are taken from the board under test, so errors in ban or knpos
// are not found here.
Expected BruteForce(const Board& board) {
    Expected e;
    auto at = [&](int f, int r) { return int(board.ban[f * 16 + r]); };
    for (int f = 1; f <= 9; ++f) {
        for (int r = 1; r <= 9; ++r) {
            int code = at(f, r);
            if (code == 0) continue;
            int side = code & 16 ? 1 : 0, sign = side ? -1 : 1;
            std::vector<Delta> steps, slides;
            Pattern(code & 15, &steps, &slides);
            for (Delta d : steps) {
                int df = d.file * sign, dr = d.rank * sign;
                int bit = BitOf(df * 16 + dr, 0, 11);
                // The occupant of the target is not looked at, so a square holding a piece of the
                // same side is marked as well, which records that it is protected.
                if (OnBoard(f + df, r + dr)) e.kiki[side][(f + df) * 16 + r + dr] |= 1u << bit;
            }
            int enemyKing = side ? OU : OU + GOTE;
            for (Delta d : slides) {
                int df = d.file * sign, dr = d.rank * sign;
                int bit = BitOf(df * 16 + dr, 16, 23);
                int tf = f + df, tr = r + dr;
                while (OnBoard(tf, tr)) {
                    e.kiki[side][tf * 16 + tr] |= 1u << bit;
                    // The blocking square is marked before the loop ends, and tf and tr stay on it
                    // for the king test below.
                    if (at(tf, tr) != 0) break;
                    tf += df;
                    tr += dr;
                }
                // With a rook on 0x59 and the enemy king on 0x55 the loop stops at 0x55 and this
                // marks 0x54. With the king on 0x51 the next rank is 0, so nothing is added.
                if (OnBoard(tf, tr) && at(tf, tr) == enemyKing && OnBoard(tf + df, tr + dr))
                    e.kiki[side][(tf + df) * 16 + tr + dr] |= 1u << bit;
            }
        }
    }
    for (int side = 0; side < 2; ++side) {
        int king = board.knpos[1 + side];
        if (king == 0) continue;
        for (int df = -1; df <= 1; ++df) {
            for (int dr = -1; dr <= 1; ++dr) {
                if (df == 0 && dr == 0) continue;
                // The walk leads away from the king while the stored step leads back, hence the
                // minus sign: one rank below the king, dr = 1, gives -1 and bit 24.
                int towardKing = -(df * 16 + dr);
                int lineBit = BitOf(towardKing, 24, 31);
                int tf = king / 16 + df, tr = king % 16 + dr;
                int firstPiece = 0;
                while (OnBoard(tf, tr)) {
                    int sq = tf * 16 + tr;
                    e.kiki[side][sq] |= 1u << lineBit;
                    // Only the nearest piece can be pinned, but the walk goes on because the line
                    // bits must reach the edge.
                    if (at(tf, tr) != 0 && firstPiece == 0) firstPiece = sq;
                    tf += df;
                    tr += dr;
                }
                // A nearest piece of the other side is no pin, whatever stands behind it.
                if (firstPiece == 0 || ((board.ban[firstPiece] & 16) ? 1 : 0) != side) continue;
                // Pinned when an opponent slider farther out aims at the king along this line.
                int ff = firstPiece / 16 + df, fr = firstPiece % 16 + dr;
                while (OnBoard(ff, fr) && at(ff, fr) == 0) {
                    ff += df;
                    fr += dr;
                }
                if (!OnBoard(ff, fr)) continue;
                int pinner = at(ff, fr);
                if (((pinner & 16) ? 1 : 0) == side) continue;
                std::vector<Delta> steps, slides;
                Pattern(pinner & 15, &steps, &slides);
                int sign = (pinner & 16) ? -1 : 1;
                // Only slides count, and only those directed at the king. With the king on 0x59,
                // dr is -1 on the way up; a gote lance on 0x51 slides by (0, -1) * -1 = (0, 1),
                // which equals -dr, so the piece between gets +1. A lance facing the other way
                // would not match.
                for (Delta d : slides)
                    if (d.file * sign == -df && d.rank * sign == -dr) e.pin[firstPiece] = towardKing;
            }
        }
    }
    return e;
}

// ASSERT leaves only this function, so a bad position reports its first wrong square and the
// caller carries on with the next position.
void ExpectMatchesBruteForce(const Board& board, const std::string& label) {
    Expected e = BruteForce(board);
    for (int sq = 0x11; sq <= 0x99; ++sq) {
        if (!IsBoardSquare(sq)) continue;
        // Whole words are compared, so a bit too many fails just as a missing one does, including
        // bits that belong to no direction.
        ASSERT_EQ(board.kikiS[sq], e.kiki[0][sq]) << label << " kikiS at 0x" << std::hex << sq;
        ASSERT_EQ(board.kikiG[sq], e.kiki[1][sq]) << label << " kikiG at 0x" << std::hex << sq;
        ASSERT_EQ(board.pin[sq], e.pin[sq]) << label << " pin at 0x" << std::hex << sq;
    }
}

}  // namespace

TEST(BoardSetup, AttackWordsLinesAndPinsMatchBruteForce) {
    const char* const positions[] = {
        INITIAL_SFEN,
        "l6nl/5+P1gk/2np1S3/p1p4Pp/3P2Sp1/1PPb2P1P/P5GS1/R8/LN4bKL w RGgsn5p 1",
        "R8/2K1S1SSk/4B4/9/9/9/9/9/1L1L1L3 b RBGSNLP3g3n17p 1",
        // Pins from every kind of slider, both colours, kings in the middle.
        "4l4/9/4g4/1b7/L3K2+r1/9/4S3+B/9/4R4 b - 1",
        "4r4/4G4/9/1+b2k2L1/9/4s4/9/4L4/8K b - 1",
        // Knights on the edge, dragons and horses next to kings.
        "n7n/9/2+R3+b2/3k5/9/5K3/2+B3+r2/9/N7N b - 1",
    };
    for (const char* sfen : positions) ExpectMatchesBruteForce(FromSfen(sfen), sfen);

    FILE* tsv = fopen(KAZANE_TEST_DATA "/referee/positions.tsv", "r");
    ASSERT_NE(tsv, nullptr);
    char line[1024];
    int checked = 0;
    while (fgets(line, sizeof(line), tsv)) {
        char* tab = strchr(line, '\t');
        if (tab == nullptr) continue;
        char* sfen = tab + 1;
        char* end = strchr(sfen, '\t');
        // The SFEN is the second field, and it is cut off in place at the next tab so that the
        // counts after it are not parsed.
        if (end) *end = 0;
        ExpectMatchesBruteForce(FromSfen(sfen), sfen);
        ++checked;
    }
    fclose(tsv);
    // Keeps the test from passing on an empty or cut-off file, where the loop above would have
    // compared little or nothing.
    EXPECT_GT(checked, 250);
}

// ---------------------------------------------------------------------------
// Set-up failures stop the process with status -1 and one line naming the check.
// ---------------------------------------------------------------------------

namespace {

// Reaching the end means that the set-up was accepted, since the Board constructor itself ends the
// process when a check fails.
void BuildOrDie(const char* sfen) {
    unsigned char cells[81];
    int hands[24];
    int side;
    SfenToDiagram(sfen, cells, hands, &side);
    Board board(cells, hands);
    (void)board;
}

// Puts a raw code into one cell, because SFEN has no way to write codes that are no piece.
void BuildCellsOrDie(int sq, int code) {
    unsigned char cells[81] = {};
    int hands[24] = {};
    cells[(sq % 16 - 1) * 9 + (9 - sq / 16)] = uint8_t(code);
    Board board(cells, hands);
    (void)board;
}

}  // namespace

TEST(BoardSetupDeathTest, EveryFailureNamesItsCheck) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* sfen;
        const char* message;
    };
    // Messages are regular expressions, hence the escaped brackets, and the number after the name
    // is part of the match. Limits hold for both sides and for promoted pieces together: the first
    // case has 4 + 9 + 6 = 19 pawns, and the nineteenth is met on 0x98. Pieces in hand are counted
    // after the board, so one pawn there and 18 in hand fail on the hand.
    const Case cases[] = {
        // Nineteen pawns: the board runs out first, or the hand.
        {"9/9/9/9/9/pppp5/+P+P+P+P+P+P+P+P+P/PPPPPP3/9 b - 1", "Error!:Shogi:106:ban\\[0x98\\] == 0x1"},
        {"k8/9/9/9/9/9/9/9/9 b 18P 1", ""},  // 18 pawns fit
        {"k8/9/9/9/9/9/9/9/P8 b 18P 1", "Error!:Shogi:172: 歩"},
        {"k8/9/9/9/9/9/9/9/P8 b 18p 1", "Error!:Shogi:180: 歩"},
        {"LLLL5/9/9/9/9/9/9/9/+L8 b - 1", "Error!:Shogi:112:ban\\[0x99\\] == 0xA"},
        {"NNNN5/9/9/9/9/9/9/9/n8 b - 1", "Error!:Shogi:118:ban\\[0x99\\] == 0x13"},
        {"SSSS5/9/9/9/9/9/9/9/+s8 b - 1", "Error!:Shogi:124:ban\\[0x99\\] == 0x1C"},
        {"GGGG5/9/9/9/9/9/9/9/g8 b - 1", "Error!:Shogi:128:ban\\[0x99\\] == 0x15"},
        {"BB7/9/9/9/9/9/9/9/+b8 b - 1", "Error!:Shogi:134:ban\\[0x99\\] == 0x1E"},
        {"RR7/9/9/9/9/9/9/9/+R8 b - 1", "Error!:Shogi:140:ban\\[0x99\\] == 0xF"},
        {"K8/9/9/9/9/9/9/9/K8 b - 1", "Error!:Shogi:143:ban\\[0x99\\] == 0x8"},
        {"k8/9/9/9/9/9/9/9/k8 b - 1", "Error!:Shogi:146:ban\\[0x99\\] == 0x18"},
        {"LLLL5/9/9/9/9/9/9/9/9 b L 1", "Error!:Shogi:173: 香"},
        {"NNNN5/9/9/9/9/9/9/9/9 b n 1", "Error!:Shogi:182: 桂"},
        {"SSSS5/9/9/9/9/9/9/9/9 b s 1", "Error!:Shogi:183: 銀"},
        {"GGGG5/9/9/9/9/9/9/9/9 b G 1", "Error!:Shogi:176: 金"},
        {"BB7/9/9/9/9/9/9/9/9 b b 1", "Error!:Shogi:185: 角"},
        {"RR7/9/9/9/9/9/9/9/9 b R 1", "Error!:Shogi:178: 飛"},
    };
    for (const Case& c : cases) {
        // An empty message marks a position that must be accepted. It is built in the test process
        // itself, so a failing check here would end the whole run.
        if (c.message[0] == 0) {
            BuildOrDie(c.sfen);  // must not fail
            continue;
        }
        // Exit status -1 reaches the parent as its low eight bits, 255.
        EXPECT_EXIT(BuildOrDie(c.sfen), ::testing::ExitedWithCode(255), c.message) << c.sfen;
    }
    for (int code : {13, 16, 29, 32, 0x7F}) {
        char message[64];
        snprintf(message, sizeof(message), "Error!:Shogi:149:ban\\[0x55\\] == 0x%X", code);
        EXPECT_EXIT(BuildCellsOrDie(0x55, code), ::testing::ExitedWithCode(255), message);
    }
}
