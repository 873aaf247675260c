// evalBona against a straightforward evaluation written from the feature definitions: the
// features of every piece and hand count, and every pair of them, without the piece lists.
#include "eval/eval.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "eval/eval_tables.h"
#include "positions.h"
#include "synthetic_fv.h"

namespace {

// Feature numbering of fv.bin, written out again so that the reference shares no table
// with the code under test. Hand kinds pawn to rook; board blocks by kind below.
const int HAND_OWN[7] = {0, 38, 48, 58, 68, 78, 84};
const int HAND_OPP[7] = {19, 43, 53, 63, 73, 81, 87};
const int HAND_KKP[7] = {0, 19, 24, 29, 34, 39, 42};

struct Block {
    int own, opp, kkp;
};

Block BlockOf(int kind) {
    switch (kind) {
        case FU:
            return {81, 162, 36};
        case KY:
            return {225, 306, 108};
        case KE:
            return {360, 441, 171};
        case GI:
            return {504, 585, 252};
        case KI:
        case TO:
        case NY:
        case NK:
        case NG:
            return {666, 747, 333};
        case KA:
            return {828, 909, 414};
        case UM:
            return {990, 1071, 495};
        case HI:
            return {1152, 1233, 576};
        case RY:
            return {1314, 1395, 657};
    }
    ADD_FAILURE() << "no block for kind " << kind;
    return {0, 0, 0};
}

// The features of a position in one side's view: in gote's view the board is turned, so
// square index i becomes 80 - i, and own and opposing change places.
struct View {
    std::vector<int> kpp;  // every feature, in no particular order
    std::vector<int> kkp;  // the view's own pieces and hand counts
    int ownKing = -1, oppKing = -1;
};

View ViewOf(const Board& b, int view) {
    View v;
    const Mochigoma own = view == SENTE ? b.handS : b.handG;
    const Mochigoma opp = view == SENTE ? b.handG : b.handS;
    for (int k = 0; k < 7; ++k) {
        v.kpp.push_back(HAND_OWN[k] + HandCount(own, k + 1));
        v.kpp.push_back(HAND_OPP[k] + HandCount(opp, k + 1));
        v.kkp.push_back(HAND_KKP[k] + HandCount(own, k + 1));
    }
    for (int file = 9; file >= 1; --file) {
        for (int rank = 9; rank >= 1; --rank) {
            const int code = b.ban[file * 16 + rank];
            if (code == 0) continue;
            int i = (rank - 1) * 9 + (file - 1);
            if (view == GOTE) i = 80 - i;
            const bool mine = (code & 0x10) == view;
            if ((code & 0x0F) == OU) {
                (mine ? v.ownKing : v.oppKing) = i;
                continue;
            }
            const Block block = BlockOf(code & 0x0F);
            v.kpp.push_back((mine ? block.own : block.opp) + i);
            if (mine) v.kkp.push_back(block.kkp + i);
        }
    }
    return v;
}

// The positional sum of one view: every unordered pair of features (a feature with itself
// included) at the view's king, and every own feature at the two kings.
long ViewSum(const View& v) {
    long sum = 0;
    if (v.ownKing >= 0) {
        for (size_t x = 0; x < v.kpp.size(); ++x) {
            for (size_t y = x; y < v.kpp.size(); ++y) {
                const int a = std::max(v.kpp[x], v.kpp[y]), b = std::min(v.kpp[x], v.kpp[y]);
                sum += SyntheticKpp(v.ownKing, a * (a + 1) / 2 + b);
            }
        }
    }
    if (v.ownKing >= 0 && v.oppKing >= 0)
        for (int f : v.kkp) sum += SyntheticKkp(v.ownKing, v.oppKing, f);
    return sum;
}

long ReferenceKkp(const Board& b) {
    View s = ViewOf(b, SENTE), g = ViewOf(b, GOTE);
    s.kpp.clear();
    g.kpp.clear();
    return ViewSum(s) - ViewSum(g);
}

int ReferenceEval(const Board& b) {
    const long positional = ViewSum(ViewOf(b, SENTE)) - ViewSum(ViewOf(b, GOTE));
    return b.material + int(positional / 32);
}

std::vector<int> Sorted(std::vector<int> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// Checks the lists of one position against the reference features; returns nlist.
int ExpectListsMatch(const Board& b, const std::string& name) {
    int list0[EVAL_LIST_MAX], list1[EVAL_LIST_MAX];
    int acc = 5;  // the sum is added to what the accumulator holds
    const int n = BuildPieceLists(b, list0, list1, &acc);
    EXPECT_EQ(std::vector<int>(list0, list0 + n), Sorted(ViewOf(b, SENTE).kpp)) << name;
    EXPECT_EQ(std::vector<int>(list1, list1 + n), Sorted(ViewOf(b, GOTE).kpp)) << name;
    EXPECT_EQ(acc, 5 + ReferenceKkp(b)) << name;
    for (int i = 1; i < n; ++i) {
        EXPECT_LT(list0[i - 1], list0[i]) << name << " list0 at " << i;
        EXPECT_LT(list1[i - 1], list1[i]) << name << " list1 at " << i;
    }
    return n;
}

// Both kings and a spread of pieces; every board block (pawn to dragon, gold together with the
// promoted minor pieces) is present, with hands on both sides.
const char* const ALL_BLOCKS =
    "l+N1gkg1nl/1r3s1+B1/p+Lpp+Sp1pp/9/2P3+p2/9/PP1P1PPPP/1+r2+n2B1/LNSGKGS2 b 2Pp 1";

const char* const SFEN_POSITIONS[] = {
    "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1",
    ALL_BLOCKS,
    // Every piece in one hand: the largest hand features.
    "4k4/9/9/9/9/9/9/9/4K4 b 2R2B4G4S4N4L18P 1",
    "4k4/9/9/9/9/9/9/9/4K4 b 2r2b4g4s4n4l18p 1",
    // Kings in the corners, pawns, lances and knights as near their last ranks as they may go.
    "k8/L5PPP/8N/9/9/9/n8/ppp5l/8K b - 1",
    // An absent king leaves its view's terms out: no sente king, no gote king, neither.
    "4k4/4P4/9/9/9/9/9/9/9 b G2r 1",
    "9/9/9/9/9/9/9/4p4/4K4 b 2Sl 1",
    "9/4p4/9/4+R4/9/4+b4/9/4P4/9 b N3P 1",
};

TEST(SquareIndexTest, EverySquareCode) {
    for (int sq = 0; sq < 256; ++sq) {
        const int file = sq >> 4, rank = sq & 0x0F;
        const bool board = file >= 1 && file <= 9 && rank >= 1 && rank <= 9;
        EXPECT_EQ(SquareIndex[sq], board ? (rank - 1) * 9 + (file - 1) : -1) << sq;
    }
}

TEST(EvalBonaTest, SfenPositionsMatchReference) {
    UseSyntheticWeights();
    for (const char* sfen : SFEN_POSITIONS) {
        const Diagram d = FromSfen(sfen);
        for (const Diagram& e : {d, Rotated(d)}) {
            const Board b = MakeBoard(e);
            ExpectListsMatch(b, e.name);
            const int value = evalBona(b, SENTE);
            EXPECT_EQ(value, ReferenceEval(b)) << e.name;
            EXPECT_EQ(evalBona(b, GOTE), -value) << e.name;
        }
        // Turning the board and exchanging the colours exchanges the two views.
        EXPECT_EQ(evalBona(MakeBoard(Rotated(d)), SENTE), -evalBona(MakeBoard(d), SENTE)) << sfen;
    }
}

TEST(EvalBonaTest, CorpusPositionsMatchReference) {
    UseSyntheticWeights();
    const std::vector<Diagram> corpus = CorpusDiagrams();
    ASSERT_GE(corpus.size(), 250u);
    int bothKings = 0;
    for (const Diagram& d : corpus) {
        const Board b = MakeBoard(d);
        if (b.knpos[1] != 0 && b.knpos[2] != 0) ++bothKings;
        ExpectListsMatch(b, d.name);
        const int value = evalBona(b, SENTE);
        EXPECT_EQ(value, ReferenceEval(b)) << d.name;
        EXPECT_EQ(evalBona(b, GOTE), -value) << d.name;
        EXPECT_EQ(evalBona(MakeBoard(Rotated(d)), SENTE), -value) << d.name;
    }
    EXPECT_GE(bothKings, 20);  // the game positions carry the attacker's king too
}

// A position with all nine board blocks of both lists filled: still ascending, with one entry
// per hand kind and colour and one per piece other than a king.
TEST(EvalBonaTest, AllBoardBlocksAtOnce) {
    UseSyntheticWeights();
    const Diagram d = FromSfen(ALL_BLOCKS);
    for (const Diagram& e : {d, Rotated(d)}) {
        const Board b = MakeBoard(e);
        int pieces = 0;
        for (int n = 3; n <= 40; ++n) pieces += b.knpos[n] > 2;
        EXPECT_EQ(ExpectListsMatch(b, e.name), 14 + pieces);
        int list0[EVAL_LIST_MAX], list1[EVAL_LIST_MAX], acc = 0;
        const int n = BuildPieceLists(b, list0, list1, &acc);
        const int firsts[10] = {81, 225, 360, 504, 666, 828, 990, 1152, 1314, 1476};
        for (int block = 0; block < 9; ++block) {
            for (const int* list : {list0, list1}) {
                const bool present = std::any_of(list, list + n, [&](int f) {
                    return f >= firsts[block] && f < firsts[block + 1];
                });
                EXPECT_TRUE(present) << e.name << " block " << block;
            }
        }
        EXPECT_EQ(evalBona(b, SENTE), ReferenceEval(b)) << e.name;
    }
}

TEST(EvalBonaTest, ZeroWeightsGiveTheMaterialBalance) {
    UseZeroWeights();
    std::vector<Diagram> diagrams = CorpusDiagrams();
    for (const char* sfen : SFEN_POSITIONS) diagrams.push_back(FromSfen(sfen));
    for (const Diagram& d : diagrams) {
        const Board b = MakeBoard(d);
        EXPECT_EQ(evalBona(b, SENTE), b.material) << d.name;
        EXPECT_EQ(evalBona(b, GOTE), -b.material) << d.name;
    }
    // One extra rook in sente's hand.
    EXPECT_EQ(evalBona(MakeBoard(FromSfen("4k4/9/9/9/9/9/9/9/4K4 b R 1")), GOTE), -647);
}

}  // namespace
