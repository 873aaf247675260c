// Placeholder until the search lands: every solve is undecided.
#include "mate_solver.h"

#include "mate.h"

namespace {
size_t tableMebibytes = 0;
}

bool MateTableResize(size_t mebibytes) {
    tableMebibytes = mebibytes < 1 ? 1 : mebibytes;
    return true;
}
size_t MateTableMebibytes() { return tableMebibytes; }
void MateTableClear() {}

int SolveMate(Board&, int, const MateLimits&, MateProgressFn, void*, MateOutcome* out) {
    out->result = 0;
    out->length = 0;
    out->provenShortest = false;
    out->nodes = out->firstProofNodes = 0;
    out->firstProofMs = out->elapsedMs = 0;
    out->hashfullPermille = 0;
    return 0;
}
