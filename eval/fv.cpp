#include "fv.h"

#include <cstdio>

#include "base/output.h"

int16_t KppWeights[KPP_WEIGHT_COUNT];
int16_t KkpWeights[KKP_WEIGHT_COUNT];

static_assert(sizeof(KppWeights) + sizeof(KkpWeights) == 186268248, "fv.bin layout");

namespace {

// The file is little-endian; on a big-endian host the halves of each weight are swapped.
void FromLittleEndian(int16_t* weights, size_t count) {
    if (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) return;
    for (size_t i = 0; i < count; ++i) {
        uint16_t v = uint16_t(weights[i]);
        weights[i] = int16_t(uint16_t((v >> 8) | (v << 8)));
    }
}

}  // namespace

void LoadFv() {
    FILE* fv = fopen("fv.bin", "rb");
    if (fv == nullptr) {
        Print("Error!.\n");
        return;
    }
    Print("Loading fv.bin.\n");
    size_t kpp = fread(KppWeights, sizeof(int16_t), KPP_WEIGHT_COUNT, fv);
    FromLittleEndian(KppWeights, kpp);
    size_t kkp = 0;
    if (kpp == size_t(KPP_WEIGHT_COUNT)) {
        kkp = fread(KkpWeights, sizeof(int16_t), KKP_WEIGHT_COUNT, fv);
        FromLittleEndian(KkpWeights, kkp);
    }
    if (kpp != size_t(KPP_WEIGHT_COUNT) || kkp != size_t(KKP_WEIGHT_COUNT)) {
        // fread may have stored the bytes of a weight it could not complete; it stays 0.
        if (kpp < size_t(KPP_WEIGHT_COUNT))
            KppWeights[kpp] = 0;
        else
            KkpWeights[kkp] = 0;
        Print("Error!.\n");
        fclose(fv);
        return;
    }
    fclose(fv);
    Print("done.\n");
}
