// Constant tables of the encodings, and the position-key table.
#include "shogi.h"

// A step is added to a square code, where 1 is one rank and 16 one file: -18 is -16 - 2, a
// knight's step.
const int StepTable[12] = {-1, +1, -16, +16, -17, +15, -15, +17, -18, +14, -14, +18};

// Kind 1 has the eight bits below 0x100, room for 18 pawns; three of kind 1 and one of kind 2 make
// 0x103.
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

// Inclusive number ranges: kind 1 runs from 23 to 40, 18 numbers, and promoted kind 9 repeats it.
const uint8_t KnFirst[16] = {0, 23, 19, 15, 11, 7, 5, 3, 1, 23, 19, 15, 11, 0, 5, 3};
const uint8_t KnLast[16] = {0, 40, 22, 18, 14, 10, 6, 4, 2, 40, 22, 18, 14, 0, 6, 4};

uint64_t PieceKey[32][256];

namespace {
uint64_t rand64State = 88172645463325252ULL;
}

uint64_t Rand64() {
    // A state of 0 would stay 0 for good, so the seed must be nonzero.
    rand64State ^= rand64State << 13;
    rand64State ^= rand64State >> 7;
    rand64State ^= rand64State << 17;
    return rand64State;
}

void FillPieceKey() {
    // Row 0 is skipped and keeps key 0.
    for (int code = 1; code <= 31; ++code)
        for (int sq = 0x11; sq <= 0x9A; ++sq) PieceKey[code][sq] = Rand64();
}
