/*
 * Both wrappers let a problem reader fill the caller's arrays, then reduce its result to true or
 * false, dropping the reason text.
 */
#include "sfen.h"

#include "problem/sfen.h"

bool SfenToDiagram(const char* sfen, unsigned char cells[81], int hands[24], int* side) {
    char reason[SFEN_REASON_SIZE];
    *side = ReadSfen(sfen, cells, hands, reason);
    // Sente to move is 0, so only a negative side means refusal.
    return *side >= 0;
}

bool SfenToAnyDiagram(const char* sfen, unsigned char cells[81], int hands[24], int* side) {
    char reason[SFEN_REASON_SIZE];
    // Required by the call but never read here, so callers cannot learn where reading stopped.
    const char* end;
    *side = ReadSfenFields(sfen, cells, hands, &end, reason);
    return *side >= 0;
}
