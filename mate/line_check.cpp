// Replay of a mating line with the reference generators.
#include "line_check.h"

#include <cstdarg>
#include <cstdio>

#include "board/usi_move.h"

namespace {

void Why(char* why, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
void Why(char* why, size_t size, const char* format, ...) {
    // A caller that wants only the verdict may pass no buffer.
    if (why == nullptr || size == 0) return;
    va_list args;
    va_start(args, format);
    vsnprintf(why, size, format, args);
    va_end(args);
}

// The position's move equal to te by identity, or -1.
int Find(const Te* moves, int count, Te te) {
    for (int i = 0; i < count; ++i)
        if (moves[i].SameMove(te)) return i;
    return -1;
}

}  // namespace

// Returns 0 for a line that mates, else the 1-based number of the first bad move, or length + 1
// when the moves stand but the end is not mate. With three moves, an illegal second gives 2, and a
// final check that still has a reply gives 4.
int MateLineFault(const Board& start, int attacker, const Te* line, int length, char* why,
                  size_t whySize) {
    Why(why, whySize, "%s", "");
    if (attacker != SENTE && attacker != GOTE) {
        Why(why, whySize, "攻方の値 %d が不正", attacker);
        return 1;
    }
    const int defender = attacker ^ GOTE;
    // The attacker plays plies 0, 2, 4 and so on, so only an odd length ends on the attacker's
    // move. A length of 4 returns 5 without any move being replayed.
    if (line == nullptr || length <= 0 || length % 2 == 0) {
        Why(why, whySize, "手順の長さ %d が奇数でない", length);
        return line == nullptr || length <= 0 ? 1 : length + 1;
    }
    if (start.KingSquare(defender) == 0) {
        Why(why, whySize, "%s", "玉方に玉がない");
        return 1;
    }
    // The attacker moves first, and a defender already in check with the attacker to move is not a
    // legal shogi position.
    if (start.InCheck(defender)) {
        Why(why, whySize, "%s", "開始局面で玉方に王手がかかっている");
        return 1;
    }
    // The replay runs on a copy, so the moves need no undoing and the caller's board stays as it
    // was.
    Board board = start;
    Te moves[MAX_MOVES];
    for (int ply = 0; ply < length; ++ply) {
        const bool attacking = ply % 2 == 0;
        const int side = attacking ? attacker : defender;
        const Te te = line[ply];
        char usi[USI_MOVE_SIZE];
        if (!TeToUsi(te, usi, sizeof(usi))) snprintf(usi, sizeof(usi), "%s", "?");
        // The attacker's moves are looked up among checks only, so a legal move that gives no
        // check is a fault too.
        const int count =
            attacking ? board.MakeChecks_copy(side, moves) : board.GenMoves(side, moves);
        const int found = Find(moves, count > 0 ? count : 0, te);
        if (found < 0) {
            // This test only picks the message; the ply returned is the same. The hand and the
            // empty square are confirmed before the pawn-drop question is asked.
            if (attacking && te.IsDrop() && te.piece() == (side | FU) &&
                HandCount(board.Hand(side), FU) > 0 && IsBoardSquare(te.to()) &&
                board.ban[te.to()] == EMPTY && board.IsPawnDropMate(side, te.to()))
                Why(why, whySize, "%d手目 %s は打歩詰め", ply + 1, usi);
            else
                Why(why, whySize, "%d手目 %s は%s", ply + 1, usi,
                    attacking ? "王手になる合法手でない" : "合法手でない");
            return ply + 1;
        }
        // The generated move carries the capture the board really has.
        board.Move(side, moves[found]);
    }
    if (!board.InCheck(defender)) {
        Why(why, whySize, "%d手目の後 玉方に王手がかかっていない", length);
        return length + 1;
    }
    // Having no reply is mate only together with the check confirmed above.
    const int replies = board.GenMoves(defender, moves);
    if (replies > 0) {
        Why(why, whySize, "%d手目の後 詰んでいない（応手 %d 通り）", length, replies);
        return length + 1;
    }
    return 0;
}

bool CheckMateLine(const Board& start, int attacker, const Te* line, int length, char* why,
                   size_t whySize) {
    return MateLineFault(start, attacker, line, length, why, whySize) == 0;
}
