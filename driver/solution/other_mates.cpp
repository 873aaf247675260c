/*
 * Walks the main line two plies at a time and, at each attacker turn, asks the solver about the
 * legal checks the line did not play. A check goes through three stages: its shortest mate is
 * sought, a line of that length is read, and that line is replayed from the start position behind
 * the main line's own moves. The outcome lands in the caller's report, which the printing code
 * then only reads. The helpers share one Asker, whose board they move in place, so each must undo
 * its moves before the next question is asked.
 */
#include "other_mates.h"

#include <cstring>

#include "base/clock.h"
#include "base/output.h"
#include "mate/convention_check.h"
#include "mate/line_check.h"
#include "mate/mate.h"
#include "solution_line.h"

namespace {

// The questions of one report.
struct Asker {
    MateSolver* plain;
    // Null selects plain rules; each helper that depends on the rules branches on this pointer.
    ConventionSolver* composer;
    Board* board;
    int attacker;
    int defender;
    const MateLimits* limits;
};

// A deadline of 0 or less means no time limit.
bool TimeUp(const Asker& a) {
    return a.limits->deadline > 0 && MilliClock() >= a.limits->deadline;
}

// The shortest mate, within `bound` plies, of the position on the board with the defender to
// move: TSUMI with *length and *exact, FUTSUMI, or 0.
int ShortestAfter(Asker& a, int bound, int* length, bool* exact) {
    if (a.composer != nullptr)
        return ConventionShortestAfter(*a.composer, *a.board, a.attacker, bound, *a.limits,
                                       length, exact);
    *exact = false;
    // The defender is to move, so lengths here are even, and 0 means the check has already mated.
    int plies = 0;
    const int found = MateWithin(*a.plain, *a.board, a.attacker, false, bound, *a.limits, &plies);
    if (found != TSUMI) return found;
    *length = plies;
    // Tightens the bound by two plies until a shorter mate is refused. With bound 6, say a mate in
    // 4 is found: the next question is 2, and FUTSUMI there leaves 4 as exact. An undecided answer
    // also leaves 4, but with *exact false, since a mate in 2 was not ruled out.
    while (*length >= 2) {
        const int shorter =
            MateWithin(*a.plain, *a.board, a.attacker, false, *length - 2, *a.limits, &plies);
        if (shorter != TSUMI) {
            *exact = shorter == FUTSUMI;
            return TSUMI;
        }
        *length = plies;
    }
    *exact = true;
    return TSUMI;
}

// Under plain rules, the line of a mate of exactly `plies` from the position on the board with
// the defender to move: its first reply not mated sooner, then the attacker's line.
bool PlainLineAfter(Asker& a, int plies, Te* line) {
    if (plies == 0) return true;
    Board& board = *a.board;
    Te replies[MAX_MOVES];
    const int n = board.GenMoves(a.defender, replies);
    for (int i = 0; i < n; ++i) {
        board.Move(a.defender, replies[i]);
        int length = 0;
        // After the reply, a mate of full length has plies - 1 moves, so the reply holds out
        // longest if plies - 3 are not enough. For plies 4 that asks for a mate in 1; for plies 2
        // there is nothing shorter to ask and the first reply is taken. Only FUTSUMI counts: a
        // reply left undecided is passed over.
        const bool longest =
            plies - 3 < 1 ||
            MateWithin(*a.plain, board, a.attacker, true, plies - 3, *a.limits, &length) ==
                FUTSUMI;
        bool read = false;
        if (longest) {
            line[0] = replies[i];
            read = MateLineOfLength(*a.plain, board, a.attacker, plies - 1, *a.limits, line + 1);
        }
        // Undone before either return, so the caller gets its position back even when the line
        // could not be read.
        board.UndoMove(a.defender, replies[i]);
        if (longest) return read;
    }
    return false;
}

bool LineAfter(Asker& a, int plies, Te* line) {
    if (a.composer != nullptr)
        return ConventionLineOfLength(*a.composer, *a.board, a.attacker, false, plies,
                                      *a.limits, line);
    return PlainLineAfter(a, plies, line);
}

// Whether the main line's first `ply` moves, then `alternative` (plies long), replay as a mate
// from the start: under plain rules or under the convention.
bool Replays(const Asker& a, const Board& start, const Te* mainLine, int ply,
             const Te* alternative, int plies) {
    // Static, so one buffer serves all calls and they must not overlap. The main line's moves go
    // in front because both checkers replay from the start position, not from the ply of the
    // alternative.
    static Te whole[MATE_LINE_MAX];
    if (ply + plies > MATE_LINE_MAX) return false;
    memcpy(whole, mainLine, sizeof(Te) * ply);
    memcpy(whole + ply, alternative, sizeof(Te) * plies);
    char why[LINE_CHECK_WHY_SIZE];
    // The two checkers report success in opposite ways: a fault of 0 here, true from the plain
    // one.
    if (a.composer != nullptr)
        return ConventionLineFault(start, a.attacker, whole, ply + plies, why, sizeof(why)) == 0;
    return CheckMateLine(start, a.attacker, whole, ply + plies, why, sizeof(why));
}

void Keep(OtherMatesReport* report, int ply, Te move, int length, bool exact, bool lastMove,
          const Te* line) {
    // Counted before the room is tested, so the totals stay right when the report is full.
    ++report->count;
    if (lastMove) ++report->lastMoveCount;
    const int index = report->count - 1;
    if (index >= OTHER_MATES_MAX) {
        report->cut = true;
        return;
    }
    OtherMate& m = report->mates[index];
    m = OtherMate{ply, move, length, exact, lastMove, report->movesUsed, 0};
    // A line is stored whole or not at all. One that does not fit leaves lineLength 0 while its
    // move and length are kept, and a shorter one found later may still fit.
    if (report->movesUsed + length <= OTHER_MATES_MOVES) {
        memcpy(report->moves + report->movesUsed, line, sizeof(Te) * length);
        report->movesUsed += length;
        m.lineLength = length;
    } else {
        report->cut = true;
    }
}

void KeepUndecided(OtherMatesReport* report, int ply, Te move, OtherMateDoubt doubt) {
    if (doubt == OtherMateDoubt::kLineFailed) ++report->failedCount;
    // Beyond the array's room a check is only counted, so undecidedCount can exceed the entries
    // stored.
    if (report->undecidedCount < OTHER_MATES_UNDECIDED_MAX)
        report->undecided[report->undecidedCount] = {ply, move, doubt};
    ++report->undecidedCount;
}

}  // namespace

void FindOtherMates(MateSolver& plain, ConventionSolver* composer, Board& board, int side,
                    const Te* line, int length, const MateLimits& limits,
                    OtherMatesReport* report) {
    report->count = report->lastMoveCount = report->undecidedCount = report->failedCount = 0;
    report->cut = report->timeUp = false;
    report->movesUsed = 0;
    Asker a{&plain, composer, &board, side, side ^ GOTE, &limits};
    // The main line is played on the board without being undone, so this copy is what restores it
    // at the end; the replays start from it too.
    const Board start = board;
    static Te alternative[MATE_LINE_MAX];
    int ply = 0;
    for (; ply < length && !report->timeUp; ply += 2) {
        // Plies left including this check, so the mate after it may take left - 1. In a line of 7
        // at ply 2, left is 5 and a check must mate within 4 more plies.
        const int left = length - ply;
        // Every legal check, from the reference generator, so that none is passed over.
        Te checks[MAX_MOVES];
        const int n = board.MakeChecks_copy(side, checks);
        for (int i = 0; i < n; ++i) {
            if (checks[i].SameMove(line[ply])) continue;
            if (TimeUp(a)) {
                report->timeUp = true;
                break;
            }
            board.Move(side, checks[i]);
            int after = 0;
            bool exact = false;
            const int found = ShortestAfter(a, left - 1, &after, &exact);
            bool read = false;
            if (found == TSUMI) {
                alternative[0] = checks[i];
                read = LineAfter(a, after, alternative + 1);
            }
            board.UndoMove(side, checks[i]);
            // FUTSUMI leaves no trace in the report: the check was shown not to mate in the plies
            // left. Only 0, no decision, is recorded.
            if (found == 0) KeepUndecided(report, ply, checks[i], OtherMateDoubt::kUndecided);
            if (found != TSUMI) continue;
            // Only a line that replays as a mate makes an alternative.
            if (!read)
                KeepUndecided(report, ply, checks[i], OtherMateDoubt::kLineUnread);
            else if (!Replays(a, start, line, ply, alternative, after + 1))
                KeepUndecided(report, ply, checks[i], OtherMateDoubt::kLineFailed);
            else
                Keep(report, ply, checks[i], after + 1, exact, left == 1, alternative);
        }
        // The last attacker move has no reply in the line, so reading ply + 1 there would run past
        // its end.
        if (ply + 1 < length) {
            board.Move(side, line[ply]);
            board.Move(side ^ GOTE, line[ply + 1]);
        }
    }
    // Back to the start.
    board = start;
}

void PrintOtherMates(const OtherMatesReport& report, int orientation) {
    // The count may be larger than the array, so the loop is held to the entries stored; the
    // totals line prints the full count.
    const int shown = report.count < OTHER_MATES_MAX ? report.count : OTHER_MATES_MAX;
    for (int i = 0; i < shown; ++i) {
        const OtherMate& m = report.mates[i];
        char text[11];
        m.move.Text(text, orientation);
        // Plies are stored from 0 and printed from 1.
        Print("D6: %s %d手目 %s %d手%s", m.lastMove ? "余詰 (最終手)" : "余詰", m.ply + 1, text,
              m.length, m.exact ? "" : " (最短か未確認)");
        if (m.lineLength > 0) {
            Print(", 手順");
            PrintMoveTexts(report.moves + m.lineStart, m.lineLength, orientation);
        }
        Print("\n");
    }
    const int undecided =
        report.undecidedCount < OTHER_MATES_UNDECIDED_MAX ? report.undecidedCount
                                                          : OTHER_MATES_UNDECIDED_MAX;
    for (int i = 0; i < undecided; ++i) {
        char text[11];
        report.undecided[i].move.Text(text, orientation);
        const OtherMateDoubt doubt = report.undecided[i].doubt;
        Print("D6: 余詰か不明 %d手目 %s%s\n", report.undecided[i].ply + 1, text,
              doubt == OtherMateDoubt::kLineUnread   ? " (詰むが手順は読めず)"
              : doubt == OtherMateDoubt::kLineFailed ? " (詰むが手順の検査で不合格)"
                                                     : "");
    }
    Print("D6: 余詰 %d 通り (最終手 %d), 不明 %d", report.count, report.lastMoveCount,
          report.undecidedCount);
    if (report.failedCount > 0) Print(", 手順の検査で不合格 %d", report.failedCount);
    if (report.cut) Print(", 一部のみ表示");
    if (report.timeUp) Print(", 時間切れで未検査の王手あり");
    Print("\n");
}
