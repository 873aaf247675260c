#include <gtest/gtest.h>

#include "board/shogi.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    FillPieceKey();  // every Board needs the key table, as at start-up
    return RUN_ALL_TESTS();
}
