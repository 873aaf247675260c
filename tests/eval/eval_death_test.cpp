// Positions that break the evaluation's preconditions stop the process with the assertion line.
#include <gtest/gtest.h>

#include <csignal>

#include "eval/eval.h"
#include "positions.h"

namespace {

struct BrokenCase {
    const char* sfen;
    const char* message;  // regular expression for the whole of standard error
};

const BrokenCase BROKEN[] = {
    // A sente pawn on rank 1 has no feature.
    {"P3k4/9/9/9/9/9/9/9/4K4 b - 1",
     "^Assert:evalBona:642:\\[sfu_list0\\[sfu_nlist\\] >= fe_hand_end\\]\n$"},
    // A gote pawn on rank 9, also without a sente king.
    {"4k4/9/9/9/9/9/9/9/p8 b - 1",
     "^Assert:evalBona:651:\\[gfu_list1\\[gfu_nlist\\] >= fe_hand_end\\]\n$"},
    // A sente lance on rank 1 numbers below a gote pawn on rank 8: the lists are out of order.
    {"4k3L/9/9/9/9/9/9/p8/4K4 b - 1", "^Assert:evalBona:253:\\[k0 >= l0 && k1 >= l1\\]\n$"},
    // The same for gote: a gote lance on rank 9 against a sente pawn on rank 2.
    {"4k4/8P/9/9/9/9/9/9/l3K4 b - 1", "^Assert:evalBona:253:\\[k0 >= l0 && k1 >= l1\\]\n$"},
};

TEST(EvalBonaDeathTest, BrokenPreconditionsAbort) {
    for (const BrokenCase& c : BROKEN) {
        const Board b = MakeBoard(FromSfen(c.sfen));
        EXPECT_EXIT(evalBona(b, SENTE), testing::KilledBySignal(SIGABRT), c.message) << c.sfen;
    }
}

}  // namespace
