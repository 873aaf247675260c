#include "eval_tables.h"

// One row of 16 square codes per file: rank 0 and ranks 10 to 15 are walls.
#define SQUARE_INDEX_FILE(f)                                                                      \
    -1, (f)-1, 9 + (f)-1, 18 + (f)-1, 27 + (f)-1, 36 + (f)-1, 45 + (f)-1, 54 + (f)-1, 63 + (f)-1, \
        72 + (f)-1, -1, -1, -1, -1, -1, -1
#define SQUARE_INDEX_WALLS -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1

const int8_t SquareIndex[256] = {
    SQUARE_INDEX_WALLS,   SQUARE_INDEX_FILE(1), SQUARE_INDEX_FILE(2), SQUARE_INDEX_FILE(3),
    SQUARE_INDEX_FILE(4), SQUARE_INDEX_FILE(5), SQUARE_INDEX_FILE(6), SQUARE_INDEX_FILE(7),
    SQUARE_INDEX_FILE(8), SQUARE_INDEX_FILE(9), SQUARE_INDEX_WALLS,   SQUARE_INDEX_WALLS,
    SQUARE_INDEX_WALLS,   SQUARE_INDEX_WALLS,   SQUARE_INDEX_WALLS,   SQUARE_INDEX_WALLS,
};

#undef SQUARE_INDEX_FILE
#undef SQUARE_INDEX_WALLS

// By hand kind, pawn 1 to rook 7; entry 0 is unused.
const int16_t HandFeatureOwn[8] = {0, 0, 38, 48, 58, 68, 78, 84};
const int16_t HandFeatureOpp[8] = {0, 19, 43, 53, 63, 73, 81, 87};
const int16_t HandKkpBase[8] = {0, 0, 19, 24, 29, 34, 39, 42};

// Blocks: 0 pawn, 1 lance, 2 knight, 3 silver, 4 gold and promoted minors, 5 bishop, 6 horse,
// 7 rook, 8 dragon.
// By kind code & 0x0F: FU KY KE GI KI KA HI OU TO NY NK NG - UM RY after the empty 0.
const int8_t BoardBlock[16] = {-1, 0, 1, 2, 3, 4, 5, 7, -1, 4, 4, 4, 4, -1, 6, 8};

// The own pawn, lance and knight blocks start 9, 9 and 18 below their first used number: those
// pieces never stand on the first ranks of their side's view.
const int16_t BoardFeatureOwn[EVAL_BLOCKS] = {81, 225, 360, 504, 666, 828, 990, 1152, 1314};
const int16_t BoardFeatureOpp[EVAL_BLOCKS] = {162, 306, 441, 585, 747, 909, 1071, 1233, 1395};
const int16_t BoardKkpBase[EVAL_BLOCKS] = {36, 108, 171, 252, 333, 414, 495, 576, 657};
