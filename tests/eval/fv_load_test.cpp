// The weights as LoadFv reads them from a synthetic fv.bin: layout, and a file one byte short.
#include <gtest/gtest.h>

#include "eval/fv.h"
#include "synthetic_fv.h"

namespace {

TEST(FvLoadTest, WholeFileFillsBothArraysInOrder) {
    const FvLoadRecord& record = UseSyntheticWeights();
    EXPECT_EQ(record.fullOutput, "Loading fv.bin.\ndone.\n");
    for (long i = 0; i < KPP_WEIGHT_COUNT; i += 9973)
        ASSERT_EQ(KppWeights[i], SyntheticWeight(uint64_t(i))) << i;
    for (long i = 0; i < KKP_WEIGHT_COUNT; i += 997)
        ASSERT_EQ(KkpWeights[i], SyntheticWeight(uint64_t(KPP_WEIGHT_COUNT + i))) << i;
    EXPECT_EQ(KppWeights[KPP_WEIGHT_COUNT - 1], SyntheticKpp(80, 1090025));
    EXPECT_EQ(KkpWeights[0], SyntheticKkp(0, 0, 0));
    EXPECT_EQ(KkpWeights[KKP_WEIGHT_COUNT - 1], SyntheticKkp(80, 80, 737));
}

// One byte short: reported, every complete weight kept, the broken last one left zero.
TEST(FvLoadTest, OneByteShortKeepsWhatWasRead) {
    const FvLoadRecord& record = UseSyntheticWeights();
    EXPECT_EQ(record.shortOutput, "Loading fv.bin.\nError!.\n");
    EXPECT_EQ(record.shortKkpBeforeLast, SyntheticKkp(80, 80, 736));
    ASSERT_NE(SyntheticKkp(80, 80, 737) & 0xFF, 0);  // the byte that was there is not zero
    EXPECT_EQ(record.shortKkpLast, 0);
}

}  // namespace
