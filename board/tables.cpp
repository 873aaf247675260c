// Constant tables of the encodings, and the position-key table.
#include "shogi.h"

const int StepTable[12] = {-1, +1, -16, +16, -17, +15, -15, +17, -18, +14, -14, +18};

const int DirStep[32] = {
    -1, +1, -16, +16, -17, +15, -15, +17,  // one-step bits
    -18, +14, -14, +18,                    // knight bits
    0, 0, 0, 0,                            // never set
    -1, +1, -16, +16, -17, +15, -15, +17,  // ray bits
    -1, +1, -16, +16, -17, +15, -15, +17,  // king-line bits
};

namespace {
constexpr uint32_t GOLD_S = 0x3F, GOLD_G = 0xCF;
constexpr uint32_t BISHOP_RAYS = 0x00F00000, ROOK_RAYS = 0x000F0000;
}  // namespace

const uint32_t PieceKikiPattern[32] = {
    0,                   // empty
    0x00000001,          // pawn
    0x00010000,          // lance
    0x00000300,          // knight
    0x000000F1,          // silver
    GOLD_S,              // gold
    BISHOP_RAYS,         // bishop
    ROOK_RAYS,           // rook
    0x000000FF,          // king
    GOLD_S,              // promoted pawn
    GOLD_S,              // promoted lance
    GOLD_S,              // promoted knight
    GOLD_S,              // promoted silver
    0,                   // not a piece
    0x0F | BISHOP_RAYS,  // horse
    0xF0 | ROOK_RAYS,    // dragon
    0,                   // not a piece
    0x00000002,          // gote pawn
    0x00020000,          // gote lance
    0x00000C00,          // gote knight
    0x000000F2,          // gote silver
    GOLD_G,              // gote gold
    BISHOP_RAYS,         // gote bishop
    ROOK_RAYS,           // gote rook
    0x000000FF,          // gote king
    GOLD_G,              // gote promoted pawn
    GOLD_G,              // gote promoted lance
    GOLD_G,              // gote promoted knight
    GOLD_G,              // gote promoted silver
    0,                   // not a piece
    0x0F | BISHOP_RAYS,  // gote horse
    0xF0 | ROOK_RAYS,    // gote dragon
};

const uint32_t HandUnit[8] = {0, 0x1, 0x100, 0x1000, 0x10000, 0x100000, 0x1000000, 0x10000000};

const char* const KanjiCellName[32] = {
    " ・", " 歩", " 香", " 桂", " 銀", " 金", " 角", " 飛",
    " 玉", " と", " 杏", " 圭", " 全", " 〓", " 馬", " 龍",
    " 〓", "v歩", "v香", "v桂", "v銀", "v金", "v角", "v飛",
    "v玉", "vと", "v杏", "v圭", "v全", "v〓", "v馬", "v龍",
};

const char* const LetterCellName[32] = {
    "  ", " P", " L", " N", " S", " G", " B", " R", " K", "+P", "+L", "+N", "+S", "==", "+B", "+R",
    "  ", " p", " l", " n", " s", " g", " b", " r", " k", "+p", "+l", "+n", "+s", "==", "+b", "+r",
};

const char* const MoveTextName[32] = {
    "  ", "歩", "香", "桂", "銀", "金", "角", "飛", "玉", "と", "杏", "圭", "全", "XX", "馬", "龍",
    "  ", "歩", "香", "桂", "銀", "金", "角", "飛", "玉", "と", "杏", "圭", "全", "XX", "馬", "龍",
};

const int16_t PieceValue[16] = {0,     87,  235, 254, 371, 447, 571, 647,
                                15000, 530, 482, 500, 489, 0,   832, 955};

const uint8_t KnFirst[16] = {0, 23, 19, 15, 11, 7, 5, 3, 1, 23, 19, 15, 11, 0, 5, 3};
const uint8_t KnLast[16] = {0, 40, 22, 18, 14, 10, 6, 4, 2, 40, 22, 18, 14, 0, 6, 4};

uint64_t PieceKey[32][256];

namespace {
uint64_t rand64State = 88172645463325252ULL;
}

uint64_t Rand64() {
    rand64State ^= rand64State << 13;
    rand64State ^= rand64State >> 7;
    rand64State ^= rand64State << 17;
    return rand64State;
}

void FillPieceKey() {
    for (int code = 1; code <= 31; ++code)
        for (int sq = 0x11; sq <= 0x9A; ++sq) PieceKey[code][sq] = Rand64();
}
