// Test helper: deterministic pseudo-random evaluation weights, written once as a real fv.bin
// and read with LoadFv, so the tests run on weights that went through the loader.
#ifndef KAZANE_TESTS_EVAL_SYNTHETIC_FV_H
#define KAZANE_TESTS_EVAL_SYNTHETIC_FV_H

#include <cstdint>
#include <string>

// The weight at position index of the file (0 .. KPP_WEIGHT_COUNT + KKP_WEIGHT_COUNT - 1),
// over the whole signed 16-bit range.
int16_t SyntheticWeight(uint64_t index);
inline int16_t SyntheticKpp(int king, int pair) {
    return SyntheticWeight(uint64_t(king) * 1090026 + uint64_t(pair));
}
inline int16_t SyntheticKkp(int king1, int king2, int feature) {
    return SyntheticWeight(88292106ull + (uint64_t(king1) * 81 + uint64_t(king2)) * 738 +
                           uint64_t(feature));
}

// What loading the file showed: first from the file one byte short, then from the whole file.
struct FvLoadRecord {
    std::string shortOutput;
    int16_t shortKkpBeforeLast;  // the last complete weight of the short file
    int16_t shortKkpLast;        // the weight the missing byte belongs to
    std::string fullOutput;
};

// Makes KppWeights and KkpWeights hold the synthetic weights. The first call writes fv.bin in
// a temporary working directory, loads it one byte short and then whole, and removes it; later
// calls refill the arrays in memory if something cleared them.
const FvLoadRecord& UseSyntheticWeights();
// Clears both weight arrays (the state without fv.bin).
void UseZeroWeights();

#endif
