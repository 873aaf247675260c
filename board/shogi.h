// Encodings, moves and the position record shared by every part of kazane.
#ifndef KAZANE_BOARD_SHOGI_H
#define KAZANE_BOARD_SHOGI_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <type_traits>

#include "board/piece_limits.h"

// ---------------------------------------------------------------------------
// Sides and piece codes
// ---------------------------------------------------------------------------

constexpr int SENTE = 0;
constexpr int GOTE = 0x10;

constexpr uint8_t EMPTY = 0;
constexpr uint8_t WALL = 0x80;
constexpr uint8_t GOTE_BIT = 0x10;
constexpr uint8_t PROMOTED_BIT = 0x08;

// Kinds (code & 0x0F); add GOTE_BIT for the gote piece.
enum PieceKind : uint8_t {
    FU = 1,   // pawn
    KY = 2,   // lance
    KE = 3,   // knight
    GI = 4,   // silver
    KI = 5,   // gold
    KA = 6,   // bishop
    HI = 7,   // rook
    OU = 8,   // king
    TO = 9,   // promoted pawn
    NY = 10,  // promoted lance
    NK = 11,  // promoted knight
    NG = 12,  // promoted silver
    UM = 14,  // horse
    RY = 15,  // dragon
};

inline int PieceSide(int code) { return code & GOTE_BIT; }
inline int PieceKindOf(int code) { return code & 0x0F; }
inline bool IsPromoted(int code) { return (code & PROMOTED_BIT) && (code & 0x0F) != OU; }
// The kind a piece becomes in the captor's hand; the king gives 0.
inline int HandKind(int code) { return code & 0x07; }
// Codes 13, 16 and 29 and everything above 31 are not pieces.
inline bool IsPieceCode(int code) {
    return code >= 1 && code <= 31 && code != 13 && code != 16 && code != 29;
}

// ---------------------------------------------------------------------------
// Squares and steps
// ---------------------------------------------------------------------------

constexpr int BAN_SIZE = 192;  // files 0..11 of 16 cells; valid squares 0x11..0x99
constexpr int BAN_GUARD = 32;  // wall cells before index 0, so any square minus any step stays inside
constexpr int PIN_SIZE = 160;

inline int SquareFile(int sq) { return sq >> 4; }
inline int SquareRank(int sq) { return sq & 0x0F; }
inline int MakeSquare(int file, int rank) { return file * 16 + rank; }
inline bool IsBoardSquare(int sq) {
    return sq >= 0x11 && sq <= 0x99 && (sq & 0x0F) != 0 && (sq & 0x0F) <= 9;
}
// Ranks 1-3 for sente, 7-9 for gote.
inline bool InPromotionZone(int sq, int side) {
    return side == SENTE ? SquareRank(sq) <= 3 : SquareRank(sq) >= 7;
}

// Twelve steps: the eight line directions in attack-bit order, then the four knight jumps.
extern const int StepTable[12];
// One step per bit of an attack word: the direction the attack of that bit travels. Defined
// here so that the attack upkeep can unroll a piece's pattern at compile time.
inline constexpr int DirStep[32] = {
    -1,  +1,  -16, +16, -17, +15, -15, +17,  // one-step bits
    -18, +14, -14, +18,                      // knight bits
    0,   0,   0,   0,                        // never set
    -1,  +1,  -16, +16, -17, +15, -15, +17,  // ray bits
    -1,  +1,  -16, +16, -17, +15, -15, +17,  // king-line bits
};

// ---------------------------------------------------------------------------
// Attack words
// ---------------------------------------------------------------------------

constexpr uint32_t KIKI_SHORT_MASK = 0x00000fff;
constexpr uint32_t KIKI_LONG_MASK = 0x00ff0000;
constexpr uint32_t KIKI_KINGLINE_MASK = 0xff000000;
constexpr uint32_t KIKI_ATTACK_MASK = KIKI_LONG_MASK | KIKI_SHORT_MASK;

// Per piece code: one-step/knight bits (0-11) and ray bits (16-23) of its pattern.
namespace kiki_pattern {
constexpr uint32_t GOLD_S = 0x3F, GOLD_G = 0xCF;
constexpr uint32_t BISHOP_RAYS = 0x00F00000, ROOK_RAYS = 0x000F0000;
}  // namespace kiki_pattern
inline constexpr uint32_t PieceKikiPattern[32] = {
    0,                                 // empty
    0x00000001,                        // pawn
    0x00010000,                        // lance
    0x00000300,                        // knight
    0x000000F1,                        // silver
    kiki_pattern::GOLD_S,              // gold
    kiki_pattern::BISHOP_RAYS,         // bishop
    kiki_pattern::ROOK_RAYS,           // rook
    0x000000FF,                        // king
    kiki_pattern::GOLD_S,              // promoted pawn
    kiki_pattern::GOLD_S,              // promoted lance
    kiki_pattern::GOLD_S,              // promoted knight
    kiki_pattern::GOLD_S,              // promoted silver
    0,                                 // not a piece
    0x0F | kiki_pattern::BISHOP_RAYS,  // horse
    0xF0 | kiki_pattern::ROOK_RAYS,    // dragon
    0,                                 // not a piece
    0x00000002,                        // gote pawn
    0x00020000,                        // gote lance
    0x00000C00,                        // gote knight
    0x000000F2,                        // gote silver
    kiki_pattern::GOLD_G,              // gote gold
    kiki_pattern::BISHOP_RAYS,         // gote bishop
    kiki_pattern::ROOK_RAYS,           // gote rook
    0x000000FF,                        // gote king
    kiki_pattern::GOLD_G,              // gote promoted pawn
    kiki_pattern::GOLD_G,              // gote promoted lance
    kiki_pattern::GOLD_G,              // gote promoted knight
    kiki_pattern::GOLD_G,              // gote promoted silver
    0,                                 // not a piece
    0x0F | kiki_pattern::BISHOP_RAYS,  // gote horse
    0xF0 | kiki_pattern::ROOK_RAYS,    // gote dragon
};

// ---------------------------------------------------------------------------
// Hands
// ---------------------------------------------------------------------------

using Mochigoma = uint32_t;

extern const uint32_t HandUnit[8];
constexpr int HandShift[8] = {0, 0, 8, 12, 16, 20, 24, 28};

inline int HandCount(Mochigoma hand, int kind) {
    return kind == FU ? int(hand & 0xFF) : int((hand >> HandShift[kind]) & 0x0F);
}
inline Mochigoma HandAdd(Mochigoma hand, int kind) { return hand + HandUnit[kind]; }

// ---------------------------------------------------------------------------
// Names
// ---------------------------------------------------------------------------

extern const char* const KanjiCellName[32];   // three bytes: " 歩", "v歩", " ・" ...
extern const char* const LetterCellName[32];  // two bytes: " P", "+p", "  " ...
extern const char* const MoveTextName[32];    // two bytes: the kanji without its prefix
extern const char* const KanjiNumeral[19];    // 〓, then 一 .. 十八 by value
extern const char* const WideDigit[10];       // full-width ０ .. ９

// Room for the hand text of any legal hand (seven kinds of at most eight bytes) and its NUL.
constexpr size_t HAND_TEXT_SIZE = 64;
// The hand as the kanji diagram writes it: "飛　角二　歩三　", or "なし" when empty. A text
// longer than size is cut after its last whole kind.
void HandKanjiText(Mochigoma hand, char* out, size_t size);

// A square of orientation type 0-3 mapped back onto the board as read (each map is its own
// inverse): 1 mirrors files, 2 rotates half a turn, 3 flips ranks.
int MapSquare(int sq, int orientation);

// ---------------------------------------------------------------------------
// Moves
// ---------------------------------------------------------------------------

constexpr uint32_t TE_ID_MASK = 0x3FFFFF;
// Room for every legal move of any position (593 at most) and the check generator's scratch.
constexpr int MAX_MOVES = 1024;
constexpr uint32_t TE_PROMOTE_BIT = 1u << 16;
constexpr uint32_t TE_UNPROMOTE_BIT = 1u << 28;

class Te {
  public:
    uint32_t value;

    Te() = default;
    constexpr explicit Te(uint32_t v) : value(v) {}
    constexpr Te(int to, int from, int promote, int piece, int capture)
        : value(uint32_t(to) | (uint32_t(from) << 8) | (uint32_t(promote ? 1 : 0) << 16) |
                (uint32_t(piece) << 17) | (uint32_t(capture) << 22)) {}

    int to() const { return value & 0xFF; }
    int from() const { return (value >> 8) & 0xFF; }
    int promote() const { return (value >> 16) & 1; }
    int piece() const { return (value >> 17) & 0x1F; }
    int capture() const { return (value >> 22) & 0x1F; }
    int unpromote() const { return (value >> 28) & 1; }
    bool IsDrop() const { return from() < 0x11; }
    uint32_t Id() const { return value & TE_ID_MASK; }
    bool SameMove(Te other) const { return Id() == other.Id(); }

    // The ten-byte move text, e.g. "76歩(77)　" or "52金打　　", mapped back from the given
    // orientation type (0 as read, 1 mirrored, 2 rotated, 3 flipped). Text writes 10 bytes and
    // a NUL; Print writes the ten bytes to the stream through the stream print routine.
    void Text(char text[11], int orientation) const;
    void Print(FILE* out, int orientation) const;
};
static_assert(sizeof(Te) == 4, "a move is one 32-bit word");
static_assert(std::is_trivially_copyable<Te>::value, "moves are copied as words");

// ---------------------------------------------------------------------------
// Position key
// ---------------------------------------------------------------------------

using Kyokumen = uint64_t;

extern uint64_t PieceKey[32][256];
uint64_t Rand64();
void FillPieceKey();

// ---------------------------------------------------------------------------
// Piece values and numbering
// ---------------------------------------------------------------------------

extern const int16_t PieceValue[16];  // by kind (code & 0x0F)
// Range of piece numbers per kind (code & 0x0F); the king ranges are set by colour.
extern const uint8_t KnFirst[16];
extern const uint8_t KnLast[16];

// ---------------------------------------------------------------------------
// The position record
// ---------------------------------------------------------------------------

// The cells with their wall guard in front: ban[-32..-1] are walls, so a knight jump from
// rank 1 reads a wall and not outside the record.
struct BanArray {
    uint8_t cell[BAN_GUARD + BAN_SIZE];
    uint8_t operator[](int sq) const { return cell[BAN_GUARD + sq]; }
    uint8_t& operator[](int sq) { return cell[BAN_GUARD + sq]; }
};

// One spare word before index 0: a sente knight on 0x11 marks index -1, never read.
constexpr int KIKI_SPARE = 1;
struct KikiArray {
    uint32_t word[KIKI_SPARE + BAN_SIZE];
    uint32_t operator[](int sq) const { return word[KIKI_SPARE + sq]; }
    uint32_t& operator[](int sq) { return word[KIKI_SPARE + sq]; }
};

class Board {
  public:
    BanArray ban;
    uint8_t kn[BAN_SIZE];
    KikiArray kikiS;
    KikiArray kikiG;
    int32_t pin[PIN_SIZE];
    Mochigoma handS;
    Mochigoma handG;
    uint8_t knkind[41];
    uint8_t knpos[41];
    Kyokumen hashKey;
    int32_t material;

    Board() = default;
    // cells: 81 codes, rank 1..9 rows of files 9..1; hands[1..7] sente, hands[17..23] gote.
    // A diagram that cannot be placed ends the process with status -1.
    Board(const unsigned char cells[81], const int hands[24]);

    int MaterialBalance() const;

    KikiArray& Kiki(int side) { return side == SENTE ? kikiS : kikiG; }
    const KikiArray& Kiki(int side) const { return side == SENTE ? kikiS : kikiG; }
    Mochigoma Hand(int side) const { return side == SENTE ? handS : handG; }
    int KingSquare(int side) const { return knpos[side == SENTE ? 1 : 2]; }
    bool InCheck(int side) const {
        int king = KingSquare(side);
        return king != 0 && (Kiki(side ^ GOTE)[king] & KIKI_ATTACK_MASK) != 0;
    }

    // Attack upkeep.
    void AddKiki(int sq);
    void RemoveKiki(int sq, int code);
    template <int side>
    void AddLongKiki(int sq, int step, uint32_t bit);
    template <int side>
    void RemoveLongKiki(int sq, int step, uint32_t mask);
    template <int side>
    void SetKingLine(int sq, int step, uint32_t bit);
    template <int side>
    void ClearKingLine(int sq, int step, uint32_t mask);
    int FirstOccupied(int sq, int step) const {
        do sq += step;
        while (ban[sq] == EMPTY);
        return sq;
    }
    template <int side>
    void SetPin(int step);
    template <int side>
    void ClearPin(int step);

    // Making and unmaking moves (SorG: the side that makes the move). Moves are undone in
    // reverse order with the same arguments.
    void Move(int SorG, Te te);
    void UndoMove(int SorG, Te te);
    void MoveDrop(int SorG, Te te);
    void UndoDrop(int SorG, Te te);

    // Move generation (movegen.cpp). Move arrays are the caller's, at least MAX_MOVES long.
    // GenMoves returns the evasions when the side is in check; the building blocks append at
    // moves[*count]. excludeLine (0 or a step magnitude) leaves out moves along that line.
    int GenMoves(int side, Te* moves) const;
    int GenEvasions(int side, Te* moves, uint32_t checkWord) const;
    void GenMovesTo(int side, int* count, Te* moves, int to) const;
    void GenDropsTo(int side, int* count, Te* moves, int to) const;
    void GenKingMoves(int side, int* count, Te* moves, int excludeLine) const;
    void GenPieceMoves(int side, int* count, Te* moves, int from, int excludeLine) const;
    template <int side>
    void AddStepMove(int* count, Te* moves, int from, int displacement) const;
    template <int side>
    void AddSlideMoves(int* count, Te* moves, int from, int step) const;
    bool IsPawnDropMate(int side, int to) const;

    // Check generation (checks.cpp): the legal checks of `side` against the opposing king,
    // without duplicates, board moves first, then drops. Sets *pawnDropMateSeen (never clears
    // it) when a checking pawn drop is left out because it would be mate.
    int MakeChecks(int side, Te* moves, uint8_t* pawnDropMateSeen);
    // Whether, after `side` plays `check`, the opposing king could step to a square no piece of
    // `side` covers: then the check does not mate. Read from the attack words before the move;
    // false where it cannot tell at a glance.
    bool CheckLeavesKingMove(int side, Te check) const;
    // The same for many checks of one position: `squares` are the squares the king could step
    // to before the move, as KingStepSquares gives them (none while it stands in check).
    int KingStepSquares(int side, int squares[8]) const;
    bool CheckLeavesKingMove(int side, Te check, const int* squares, int count) const;
    // How many of those squares the king could still step to after `check`, read the same way
    // (a lower bound: squares it cannot tell at a glance count as covered).
    int KingFlightsAfterCheck(int side, Te check, const int* squares, int count) const;
    void GenMoveChecks(int side, int* count, Te* moves) const;
    void GenLineChecks(int side, int* count, Te* moves) const;
    void GenDropChecks(int side, int* count, Te* moves, uint8_t* pawnDropMateSeen) const;
    template <int side>
    void GenLineChecksAs(int* count, Te* moves) const;
    template <int side>
    void GenDropChecksAs(int* count, Te* moves, uint8_t* pawnDropMateSeen) const;
    // Slow references: every legal move, made and tested.
    int MakeChecks_old2(int side, Te* moves);
    int MakeChecks_copy(int side, Te* moves) const;

    // df-pn mate search (mate/dfpn.cpp). MateDFPN proves or disproves that `side`, to move,
    // mates by checks within the node budget *restNodes; TSUMI, FUTSUMI or 0 (undecided).
    int MateDFPN(int side, int maxDepth, Te* answer, int* restNodes);
    int CheckMateDFPN(int side, int ply, int maxPly, Mochigoma* PP, Mochigoma* DP, int* pn,
                      int* dn, Te* moves, Te* best, uint8_t* pawnDropMateSeen, int* restNodes);
    int AntiCheckMateDFPN(int side, int ply, int maxPly, Mochigoma* PP, Mochigoma* DP, int* pn,
                          int* dn, Te* moves, uint8_t* pawnDropMateSeen, int* restNodes);
    void CalcMinDFPN(int side, int ply, int count, Te* moves, int flag, Mochigoma* PP,
                     Mochigoma* DP, int* pn, int* dn);
    void CalcSumDFPN(int side, int ply, int count, Te* moves, int flag, Mochigoma* PP,
                     Mochigoma* DP, int* pn, int* dn);
    int SelectBestCheck(int side, int count, const Te* moves, int flag, int ply, int* pn, int* dn,
                        int* pn2);
    int SelectBestAntiCheck(int side, int count, const Te* moves, int flag, int ply, int* pn,
                            int* dn, int* dn2);
    // A drop's origin (below 0x11) has no keys, so it needs no test: PieceKey is 0 there.
    Kyokumen NextKyokumen(Te move) const {
        const int to = move.to(), piece = move.piece();
        const int placed = piece | (move.promote() ? PROMOTED_BIT : 0);
        return hashKey ^ PieceKey[piece][move.from()] ^ PieceKey[ban[to]][to] ^
               PieceKey[placed][to];
    }

    // Iterative-deepening mate search (mate/id.cpp). MateID proves or disproves that `side`,
    // to move, mates by checks within maxDepth plies and timeLimit milliseconds; TSUMI,
    // FUTSUMI or 0 (undecided). The nodes write their lists at `moves`, the children's after.
    int MateID(int side, int maxDepth, Te* answer, unsigned long timeLimit);
    int CheckMateID(int side, int ply, int depthLimit, Te* moves, Te* best,
                    uint8_t* pawnDropMateSeen, unsigned long timeLimit);
    int AntiCheckMateID(int side, int ply, int depthLimit, Te* moves, uint8_t* pawnDropMateSeen,
                        unsigned long timeLimit);
    // The replies to the check except drops; *deferred becomes 1 when drops on the line of a
    // distant check are still to come (from InterposeID).
    int GenEvasionsID(int side, Te* moves, uint32_t checkWord, int* deferred) const;
    int InterposeID(int side, int ply, int depthLimit, Te* moves, uint8_t* pawnDropMateSeen,
                    unsigned long timeLimit, uint32_t checkWord);

    // Display.
    void PrintKanji() const;    // on the console
    void PrintLetters() const;  // on the console
};
static_assert(std::is_trivially_copyable<Board>::value, "boards are copied by assignment");

// The first GenMoves of the process for a side not in check prints the first two entries of the
// piece list (knpos) on the console, once, from whichever thread gets there first. A program
// whose console is no place for it (kazane-usi: standard output is the protocol) calls this
// before it generates any move, and the line never comes.
void SkipMoveGenTrace();

// Whether `side` has a pawn on `file` (1-9), so that a pawn drop there would be a second one.
// The file's nine cells lie side by side: ranks 1-8 are compared as one word, without a loop
// whose end is hard to predict.
inline bool PawnOnFile(const Board& b, int side, int file) {
    const uint8_t pawn = uint8_t(side | FU);
    const int first = MakeSquare(file, 1);
    uint64_t ranks;
    __builtin_memcpy(&ranks, &b.ban.cell[BAN_GUARD + first], sizeof(ranks));
    const uint64_t ones = 0x0101010101010101ull;
    const uint64_t x = ranks ^ (ones * pawn);  // a zero byte where the pawn stands
    return ((x - ones) & ~x & (ones << 7)) != 0 || b.ban[first + 8] == pawn;
}

#endif  // KAZANE_BOARD_SHOGI_H
