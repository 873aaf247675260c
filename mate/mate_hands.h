// Proof and disproof hands: the arithmetic the mate solvers share. A proof hand is the least
// attacker hand for which a proof holds (a proof serves every hand that covers it); a disproof
// hand the most for which a disproof holds (it serves every hand it covers).
//
// Across an attacker's move the hands change as the attacker's own does: a drop spends a piece,
// a capture gains one. Seen from the node before the move, a child's proof hand needs the piece
// dropped and not the piece captured; a disproof hand of the child holds one more of the piece
// dropped (up to the game's count) and one less of the piece captured.
//
//   before  P*2b (hand G P)   after (hand G)        proof after: {G}   proof before: {G P}
//   before  2c2b+ x silver    after (hand G S)      proof after: {G S} proof before: {G}
#ifndef KAZANE_MATE_MATE_HANDS_H
#define KAZANE_MATE_MATE_HANDS_H

#include <algorithm>

#include "board/shogi.h"

inline Mochigoma SetHandCount(Mochigoma hand, int kind, int count) {
    return hand - Mochigoma(HandCount(hand, kind)) * HandUnit[kind] +
           Mochigoma(count) * HandUnit[kind];
}

// The attacker's hand after its move.
inline Mochigoma HandAfterAttack(Mochigoma hand, Te move) {
    if (move.IsDrop()) return hand - HandUnit[move.piece() & 7];
    if (move.capture() != 0) return hand + HandUnit[move.capture() & 7];
    return hand;
}

// A proof hand of the child, seen from the attacker node before its move.
inline Mochigoma ProofBeforeAttack(Mochigoma proof, Te move) {
    if (move.IsDrop()) return proof + HandUnit[move.piece() & 7];
    const int kind = move.capture() & 7;
    if (move.capture() != 0 && HandCount(proof, kind) > 0) return proof - HandUnit[kind];
    return proof;
}

// A disproof hand of the child, seen from the attacker node before its move.
inline Mochigoma DisproofBeforeAttack(Mochigoma disproof, Te move) {
    if (move.IsDrop()) {
        const int kind = move.piece() & 7;
        return HandCount(disproof, kind) < PieceCountLimit[kind] ? disproof + HandUnit[kind]
                                                               : disproof;
    }
    const int kind = move.capture() & 7;
    if (move.capture() != 0 && HandCount(disproof, kind) > 0) return disproof - HandUnit[kind];
    return disproof;
}

// Kind by kind, the fewer (a hand both cover) and the more (a hand that covers both).
inline Mochigoma PiecewiseMin(Mochigoma a, Mochigoma b) {
    Mochigoma r = 0;
    for (int kind = FU; kind <= HI; ++kind)
        r += Mochigoma(std::min(HandCount(a, kind), HandCount(b, kind))) * HandUnit[kind];
    return r;
}
inline Mochigoma PiecewiseMax(Mochigoma a, Mochigoma b) {
    Mochigoma r = 0;
    for (int kind = FU; kind <= HI; ++kind)
        r += Mochigoma(std::max(HandCount(a, kind), HandCount(b, kind))) * HandUnit[kind];
    return r;
}

// For every kind `holder` has none of, the full count of `other` (the rest zero).
inline Mochigoma MissingKinds(Mochigoma holder, Mochigoma other) {
    Mochigoma pieces = 0;
    for (int kind = FU; kind <= HI; ++kind)
        if (HandCount(holder, kind) == 0)
            pieces += Mochigoma(HandCount(other, kind)) * HandUnit[kind];
    return pieces;
}

// With more pieces of a kind it holds none of, the attacker would have drops it has not tried:
// a disproof covers no more of such kinds than it holds.
inline Mochigoma LimitToHeldKinds(Mochigoma disproof, Mochigoma hand) {
    for (int kind = FU; kind <= HI; ++kind)
        if (HandCount(hand, kind) == 0) disproof = SetHandCount(disproof, kind, 0);
    return disproof;
}

// With fewer pieces than it holds of a kind the defender lacks, the defender would hold some
// and could interpose them: a proof against an interposable check keeps those counts.
inline Mochigoma KeepDefenderLacks(Mochigoma proof, Mochigoma hand, Mochigoma defenderHand) {
    for (int kind = FU; kind <= HI; ++kind)
        if (HandCount(defenderHand, kind) == 0 && HandCount(proof, kind) < HandCount(hand, kind))
            proof = SetHandCount(proof, kind, HandCount(hand, kind));
    return proof;
}

// The disproof of an attacker node without a check: it fails for every hand that holds only
// the kinds this one holds, up to what the defender's hand could add to them.
inline Mochigoma NoCheckDisproof(Mochigoma hand, Mochigoma defenderHand) {
    Mochigoma disproof = 0;
    for (int kind = FU; kind <= HI; ++kind)
        if (HandCount(hand, kind) > 0)
            disproof =
                SetHandCount(disproof, kind,
                             std::min(PieceCountLimit[kind],
                                      HandCount(hand, kind) + HandCount(defenderHand, kind)));
    return disproof;
}

#endif  // KAZANE_MATE_MATE_HANDS_H
