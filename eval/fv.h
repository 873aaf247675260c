// The evaluation weights, read once from fv.bin at start-up.
#ifndef KAZANE_EVAL_FV_H
#define KAZANE_EVAL_FV_H

#include <cstdint>

constexpr long KPP_WEIGHT_COUNT = 88292106;  // 81 rows of 1,090,026
constexpr long KKP_WEIGHT_COUNT = 4842018;   // 81 x 81 rows of 738

extern int16_t KppWeights[KPP_WEIGHT_COUNT];
extern int16_t KkpWeights[KKP_WEIGHT_COUNT];

// Reads fv.bin from the current directory. A missing or short file is reported and start-up
// goes on with the weights read so far (zeros elsewhere).
void LoadFv();

#endif  // KAZANE_EVAL_FV_H
