// Feature numbering of the evaluation and the piece lists built from it.
#ifndef KAZANE_EVAL_EVAL_TABLES_H
#define KAZANE_EVAL_EVAL_TABLES_H

#include <cstdint>

#include "board/shogi.h"

constexpr int fe_hand_end = 90;    // first board feature; hand features lie below it
constexpr int EVAL_LIST_MAX = 52;  // 14 hand features and 38 pieces other than kings
constexpr int KPP_ROW = 1090026;   // feature pairs per king square: 1476 * 1477 / 2
constexpr int KKP_ROW = 738;       // features per pair of king squares
constexpr int EVAL_BLOCKS = 9;     // board feature blocks, pawn to dragon

// Board square (file * 16 + rank) to index (rank - 1) * 9 + (file - 1); -1 for every other
// value, so an absent king (square 0) has index -1.
extern const int8_t SquareIndex[256];

// Hand features by kind (pawn 1 to rook 7): own and opposing first numbers, and the base of
// the kind in a KkpWeights row.
extern const int16_t HandFeatureOwn[8];
extern const int16_t HandFeatureOpp[8];
extern const int16_t HandKkpBase[8];

// Board block of each kind (code & 0x0F), in ascending feature order; -1 for the king and
// non-pieces. Gold and the four promoted minor pieces share a block.
extern const int8_t BoardBlock[16];
// Per block: first own and opposing feature numbers (the index in that side's view is
// added), and the first number in a KkpWeights row.
extern const int16_t BoardFeatureOwn[EVAL_BLOCKS];
extern const int16_t BoardFeatureOpp[EVAL_BLOCKS];
extern const int16_t BoardKkpBase[EVAL_BLOCKS];

// Fills list0 (features in sente's view) and list1 (gote's view), both ascending, and adds
// the KkpWeights sum of all pieces, hands included, to *acc. Returns the number of entries.
// The KkpWeights sum needs both kings; with either absent it adds nothing.
int BuildPieceLists(const Board& board, int list0[EVAL_LIST_MAX], int list1[EVAL_LIST_MAX],
                    int* acc);

#endif  // KAZANE_EVAL_EVAL_TABLES_H
