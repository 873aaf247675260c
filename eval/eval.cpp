#include "eval.h"

#include <cstdio>
#include <cstdlib>

#include "eval_tables.h"
#include "fv.h"

namespace {

// A broken precondition is a programming or input error: report it and stop at once.
[[noreturn]] void EvalAssert(int line, const char* condition) {
    fprintf(stderr, "Assert:%s:%d:[%s]\n", "evalBona", line, condition);
    fflush(stdout);
    abort();
}

inline int Triangle(int k) {
    return k * (k + 1) / 2;
}

// Sum of the weights of every pair (a, b), a >= b, of an ascending list, diagonal included.
inline int PairSum(const int16_t* weights, const int* list, int n) {
    int sum = 0;
    for (int i = 0; i < n; ++i) {
        const int16_t* row = weights + Triangle(list[i]);
        for (int j = 0; j <= i; ++j) sum += row[list[j]];
    }
    return sum;
}

// Both views in one pass, so the loads of the two rows overlap.
inline int PairDifference(const int16_t* weights0, const int* list0, const int16_t* weights1,
                          const int* list1, int n) {
    int sum = 0;
    for (int i = 0; i < n; ++i) {
        const int16_t* row0 = weights0 + Triangle(list0[i]);
        const int16_t* row1 = weights1 + Triangle(list1[i]);
        for (int j = 0; j <= i; ++j) sum += row0[list0[j]] - row1[list1[j]];
    }
    return sum;
}

}  // namespace

int BuildPieceLists(const Board& board, int list0[EVAL_LIST_MAX], int list1[EVAL_LIST_MAX],
                    int* acc) {
    const int s = SquareIndex[board.knpos[1]];
    const int g = SquareIndex[board.knpos[2]];
    // The KKP rows need both kings; with one absent the term is left out.
    const bool kkp = s >= 0 && g >= 0;
    const int16_t* kkpS = kkp ? KkpWeights + (s * 81 + g) * KKP_ROW : nullptr;
    const int16_t* kkpG = kkp ? KkpWeights + ((80 - g) * 81 + (80 - s)) * KKP_ROW : nullptr;
    int sum = 0;

    int n = 0;
    for (int kind = FU; kind <= HI; ++kind) {
        const int cs = HandCount(board.handS, kind);
        const int cg = HandCount(board.handG, kind);
        list0[n] = HandFeatureOwn[kind] + cs;
        list1[n] = HandFeatureOwn[kind] + cg;
        ++n;
        list0[n] = HandFeatureOpp[kind] + cg;
        list1[n] = HandFeatureOpp[kind] + cs;
        ++n;
        if (kkp) sum += kkpS[HandKkpBase[kind] + cs] - kkpG[HandKkpBase[kind] + cg];
    }

    // Square indices per block and colour, in scan order (rank by rank, file by file), which
    // is ascending index order. Sized for a full board so no count can overrun them.
    uint8_t senteSq[EVAL_BLOCKS][81];
    uint8_t goteSq[EVAL_BLOCKS][81];
    int senteCount[EVAL_BLOCKS] = {};
    int goteCount[EVAL_BLOCKS] = {};
    int pieces = 0;
    for (int rank = 1; rank <= 9; ++rank) {
        for (int file = 1; file <= 9; ++file) {
            const int code = board.ban[file * 16 + rank];
            if (code == EMPTY || code > 31) continue;
            const int block = BoardBlock[code & 0x0F];
            if (block < 0) continue;
            const int i = (rank - 1) * 9 + (file - 1);
            if (PieceSide(code) == SENTE) {
                senteSq[block][senteCount[block]++] = uint8_t(i);
                if (kkp) sum += kkpS[BoardKkpBase[block] + i];
            } else {
                goteSq[block][goteCount[block]++] = uint8_t(i);
                if (kkp) sum -= kkpG[BoardKkpBase[block] + (80 - i)];
            }
            ++pieces;
        }
    }

    for (int k = 0; k < senteCount[0]; ++k)
        if (BoardFeatureOwn[0] + senteSq[0][k] < fe_hand_end)
            EvalAssert(642, "sfu_list0[sfu_nlist] >= fe_hand_end");
    for (int k = 0; k < goteCount[0]; ++k)
        if (BoardFeatureOwn[0] + (80 - goteSq[0][k]) < fe_hand_end)
            EvalAssert(651, "gfu_list1[gfu_nlist] >= fe_hand_end");
    if (n + pieces > EVAL_LIST_MAX) EvalAssert(863, "nlist <= 52");

    // Within a block sente's own features lie below gote's in list0; in list1 gote's own
    // features come first, and turning the board reverses the scan order.
    int n1 = n;
    for (int block = 0; block < EVAL_BLOCKS; ++block) {
        const int own = BoardFeatureOwn[block], opp = BoardFeatureOpp[block];
        for (int k = 0; k < senteCount[block]; ++k) list0[n++] = own + senteSq[block][k];
        for (int k = 0; k < goteCount[block]; ++k) list0[n++] = opp + goteSq[block][k];
        for (int k = goteCount[block] - 1; k >= 0; --k) list1[n1++] = own + (80 - goteSq[block][k]);
        for (int k = senteCount[block] - 1; k >= 0; --k)
            list1[n1++] = opp + (80 - senteSq[block][k]);
    }

    *acc += sum;
    return n;
}

int evalBona(const Board& board, int side) {
    int list0[EVAL_LIST_MAX], list1[EVAL_LIST_MAX];
    int acc = 0;
    const int n = BuildPieceLists(board, list0, list1, &acc);

    // Every pair (k, l) must have k >= l; for two lists that is their being ascending.
    for (int i = 1; i < n; ++i)
        if (list0[i] < list0[i - 1] || list1[i] < list1[i - 1])
            EvalAssert(253, "k0 >= l0 && k1 >= l1");

    // Each view needs its own king for the KppWeights row; an absent king's view is left out.
    const int s = SquareIndex[board.knpos[1]];
    const int g = SquareIndex[board.knpos[2]];
    int kpp = 0;
    if (s >= 0 && g >= 0) {
        kpp = PairDifference(KppWeights + long(s) * KPP_ROW, list0,
                             KppWeights + long(80 - g) * KPP_ROW, list1, n);
    } else {
        if (s >= 0) kpp += PairSum(KppWeights + long(s) * KPP_ROW, list0, n);
        if (g >= 0) kpp -= PairSum(KppWeights + long(80 - g) * KPP_ROW, list1, n);
    }

    const int value = board.material + (acc + kpp) / 32;
    return side == SENTE ? value : -value;
}
