// -Y: the other mates of a -D6 solution (余詰). At every attacker move of the main line, every
// other check that also mates within the plies left, with its shortest length and its line, each
// line replayed with the slow reference generators before it is kept; an alternative on the last
// move, which composers tolerate, is marked as such. A check that the search found mating but
// whose line could not be read, or did not pass the replay, is no alternative shown: it is named
// as undecided, with its reason. Lengths count as the solve counted them:
// under plain rules, or with -C with futile interpositions left out.
#ifndef KAZANE_DRIVER_SOLUTION_OTHER_MATES_H
#define KAZANE_DRIVER_SOLUTION_OTHER_MATES_H

#include <cstdint>

#include "board/shogi.h"
#include "mate/convention_solver.h"
#include "mate/mate_solver.h"

// The alternatives and the moves of their lines that a report holds; beyond them the report
// counts what it found and says it was cut.
constexpr int OTHER_MATES_MAX = 256;
constexpr int OTHER_MATES_MOVES = 1 << 16;
// Checks whose mate within the plies left could not be decided, kept to be named.
constexpr int OTHER_MATES_UNDECIDED_MAX = 64;

struct OtherMate {
    int ply;         // the main line's ply (0 = the first move) that the check replaces
    Te move;         // the check
    int length;      // plies of the mate from that ply, the check included
    bool exact;      // no shorter mate follows the check
    bool lastMove;   // on the main line's last move
    int lineStart;   // its line in OtherMatesReport::moves: the check and the mate after it
    int lineLength;  // 0 when the report had no room left for it (see cut)
};

// Why a check is named as undecided.
enum class OtherMateDoubt : uint8_t {
    kUndecided,   // whether it mates within the plies left was not decided in time
    kLineUnread,  // found mating, but its line could not be read in time
    kLineFailed,  // found mating, but its line did not pass the replay
};

struct OtherMatesReport {
    int count;            // alternatives found (may exceed OTHER_MATES_MAX: see cut)
    int lastMoveCount;    // of them on the last move
    int undecidedCount;   // checks left undecided, for any reason
    int failedCount;      // of them, lines that did not pass the replay
    bool cut;             // more alternatives, or longer lines, than the report holds
    bool timeUp;          // the report's time ran out before every check was looked at
    OtherMate mates[OTHER_MATES_MAX];
    struct {
        int ply;
        Te move;
        OtherMateDoubt doubt;
    } undecided[OTHER_MATES_UNDECIDED_MAX];
    int movesUsed;
    Te moves[OTHER_MATES_MOVES];
};

// Fills *report for the main line `line` (length plies) of the mate that the attacker `side`
// has on `board` (unchanged on return). `composer` is null for a plain solve; under -C it is the
// solver that found the line. The report's questions stop at limits.deadline.
void FindOtherMates(MateSolver& plain, ConventionSolver* composer, Board& board, int side,
                    const Te* line, int length, const MateLimits& limits,
                    OtherMatesReport* report);

// The report's console lines, after the solution's line: one per alternative (its ply, its
// check, its length and line, mapped back from the orientation), one per undecided check, and
// a line of totals.
void PrintOtherMates(const OtherMatesReport& report, int orientation);

#endif  // KAZANE_DRIVER_SOLUTION_OTHER_MATES_H
