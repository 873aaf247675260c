#include <gtest/gtest.h>
#include <signal.h>

#include "board/shogi.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    FillPieceKey();            // the in-process tests build Boards
    signal(SIGPIPE, SIG_IGN);  // an engine that has ended must fail a test, not end the run
    return RUN_ALL_TESTS();
}
