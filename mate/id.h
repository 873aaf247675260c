// The iterative-deepening mate search's table and move-list bound. The search itself is a
// set of Board operations (MateID and its nodes, board/shogi.h).
// Only exact results are stored: a position is proved (TSUMI) or disproved (FUTSUMI) for one
// attacker hand; entries of one position with different hands are chained.
#ifndef KAZANE_MATE_ID_H
#define KAZANE_MATE_ID_H

#include <cstdint>

#include "board/shogi.h"
#include "mate/mate.h"

// Six 32-bit words. Key 0 marks an empty slot, so a position whose key is 0 is never stored.
struct TsumeVal {
    ::Kyokumen Kyokumen;    // position key with bit 0 replaced by the side to move (1 = gote)
    ::Mochigoma Mochigoma;  // the attacker's hand, at attacker and defender nodes alike
    int32_t NextEntry;      // next entry of the same key, -1 = none
    int32_t result;         // TSUMI or FUTSUMI
    Te BestTe;              // the mating check of a proved attacker node, else 0
};
static_assert(sizeof(TsumeVal) == 24, "an entry is six words");

constexpr int ID_TABLE_SIZE = 0x100000;  // entries; the index is 20 bits
typedef TsumeVal HashTbl[ID_TABLE_SIZE];
static_assert(sizeof(HashTbl) == 0x1800000, "the table is 24 MB");

extern HashTbl TsumeHash;

// MateID's local move array: the root's list at its start, every child's right after its
// parent's.
constexpr int ID_MOVE_ARRAY_SIZE = 30000;
// How much of that array a solve may use (tests lower it to reach the full-array case).
extern int idMoveLimit;
// One past the last move a node may write; MateID sets it for its solve and restores it after.
// A node whose list might not fit before it answers 0 (undecided) and changes nothing, so
// nothing is ever written past the array. Tests that call a node directly set it themselves.
extern const Te* idMovesEnd;

// Zeroes the whole table. Counters are the driver's to reset.
void ClearHashID();

// side is the side to move of the position (SENTE or GOTE); hand is always the attacker's.
// The head entry of the position, or nullptr.
TsumeVal* FindHeadID(Kyokumen key, int side);
// The entry of exactly this hand, or nullptr; a find counts one hit.
TsumeVal* LookupExactID(Kyokumen key, Mochigoma hand, int side);
// For attacker nodes: a proved entry whose hand this hand covers, or nullptr. An exact-hand
// entry that is not proved ends the walk with nullptr, so a stored FUTSUMI is never used here.
TsumeVal* LookupMateID(Kyokumen key, Mochigoma hand, int side);
// Stores one exact result; an entry of the same hand is overwritten. A full head sequence is
// reported once per solve ("OVER MAX") and counted; a full chain sequence drops the result.
void StoreID(Kyokumen key, Mochigoma hand, int result, Te bestTe, int side);

#endif  // KAZANE_MATE_ID_H
