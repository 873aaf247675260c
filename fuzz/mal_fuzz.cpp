// libFuzzer target for the problem reader: any bytes as a problem file.
// Besides the sanitizers it checks that nothing is written next to the output
// arrays and that an accepted problem keeps the material limits.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/piece_limits.h"
#include "problem/reader.h"

namespace {

struct Guarded {
    unsigned char before_cells[16];
    unsigned char cells[81];
    unsigned char after_cells[16];
    int before_hands[4];
    int hands[24];
    int after_hands[4];
};

void Check(bool ok) {
    if (!ok) std::abort();
}

void CheckAccepted(const Guarded& g) {
    int total[9] = {};
    int kings[2] = {};
    for (unsigned char code : g.cells) {
        Check(code < 32 && code != 13 && code != 16 && code != 29);
        if (code == 0) continue;
        const int kind = code & 15;
        if (kind == 8) ++kings[code >> 4];
        total[kind == 8 ? 8 : kind & 7] += 1;
    }
    for (int i = 0; i < 24; ++i) {
        const int kind = i & 15;
        if (kind == 0 || kind > 7) {
            Check(g.hands[i] == 0);
        } else {
            Check(g.hands[i] >= 0);
            total[kind] += g.hands[i];
        }
    }
    for (int kind = 1; kind <= 7; ++kind) Check(total[kind] <= PieceCountLimit[kind]);
    Check(kings[0] <= 1 && kings[1] <= 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;  // fmemopen refuses an empty buffer
    FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!f) return 0;
    Guarded g;
    std::memset(&g, 0x5a, sizeof g);
    ReadFailure failure;
    const int side = ReadProblem(f, g.cells, g.hands, &failure);
    std::fclose(f);
    for (unsigned char b : g.before_cells) Check(b == 0x5a);
    for (unsigned char b : g.after_cells) Check(b == 0x5a);
    for (int v : g.before_hands) Check(v == 0x5a5a5a5a);
    for (int v : g.after_hands) Check(v == 0x5a5a5a5a);
    Check(side == -1 || side == 0 || side == 16);
    // A refused file always has its reason, a read one none.
    const size_t reason = strnlen(failure.text, sizeof failure.text);
    Check(reason < sizeof failure.text && (side == -1) == (reason > 0));
    if (side >= 0) CheckAccepted(g);
    return 0;
}
