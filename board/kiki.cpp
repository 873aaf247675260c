// Attack words, king lines and pins: the primitive operations that keep them exact.

#include "kiki_inline.h"

// Adds or removes one piece's attack bits through the shared inline dispatch. AddKiki reads the
// code from ban, so the piece must already stand there; RemoveKiki is given it, since UndoDrop
// empties the cell first.
void Board::AddKiki(int sq) {
    ApplyPieceKiki<true>(*this, sq, ban[sq]);
}

void Board::RemoveKiki(int sq, int code) {
    ApplyPieceKiki<false>(*this, sq, code);
}

// Explicit instantiation emits both sides' bodies here for callers that do not include
// kiki_inline.h.
template void Board::AddLongKiki<SENTE>(int, int, uint32_t);
template void Board::AddLongKiki<GOTE>(int, int, uint32_t);
template void Board::RemoveLongKiki<SENTE>(int, int, uint32_t);
template void Board::RemoveLongKiki<GOTE>(int, int, uint32_t);
template void Board::SetKingLine<SENTE>(int, int, uint32_t);
template void Board::SetKingLine<GOTE>(int, int, uint32_t);
template void Board::ClearKingLine<SENTE>(int, int, uint32_t);
template void Board::ClearKingLine<GOTE>(int, int, uint32_t);
template void Board::SetPin<SENTE>(int);
template void Board::SetPin<GOTE>(int);
template void Board::ClearPin<SENTE>(int);
template void Board::ClearPin<GOTE>(int);
