// Interpositions and the futility test's position: the rules the composers' convention adds to
// the game, shared by the convention's search and its line check.
//
// An interposition is a defender's move, in check, that neither moves the king nor captures:
// only a piece dropped or moved onto a square between a distant checker and the king gets out
// of a single check that way, and a double check leaves the king's moves alone. It is futile
// when the attacker can capture the interposed piece and still mate, within as many plies as
// it needed without the interposition, from the position after the capture with the captured
// piece handed back to the defender (the attacker never uses it again; the defender, who holds
// every piece that is neither on the board nor in the attacker's hand, has it as before).
#ifndef KAZANE_MATE_INTERPOSITION_H
#define KAZANE_MATE_INTERPOSITION_H

#include "board/shogi.h"

// Whether `reply`, a legal move of the defender in check, is an interposition. The capture
// field of the move must be the board's (as the generators give it).
inline bool IsInterposition(Te reply) {
    return PieceKindOf(reply.piece()) != OU && reply.capture() == 0;
}

// Hands one piece of `kind` (FU..HI) from `from`'s hand to the other side's, with its piece
// number and the material balance. The board key holds no hands and stays as it is. False,
// the board unchanged, when `from` holds no such piece.
bool HandOver(Board& board, int from, int kind);

// After the attacker's capture `capture` (made on the board): hands the captured piece back
// to the defender, or takes it back again (the inverse, before the capture is undone).
inline bool HandCaptureBack(Board& board, int attacker, Te capture) {
    return HandOver(board, attacker, HandKind(capture.capture()));
}
inline bool RetakeCapture(Board& board, int attacker, Te capture) {
    return HandOver(board, attacker ^ GOTE, HandKind(capture.capture()));
}

#endif  // KAZANE_MATE_INTERPOSITION_H
