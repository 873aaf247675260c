/*
 * Prints one line for each solve while adding it to the shared RunTotals, from which the closing
 * line is printed; the total time is not added here.
 */
#include "quiet_report.h"

#include "base/output.h"
#include "mate/mate.h"

void PrintQuietLine(const char* name, int result, Te answer, int orientation, double seconds,
                    unsigned long long nodes, RunTotals* totals) {
    char text[11];
    if (result == TSUMI) answer.Text(text, orientation);
    const char* shown = result == TSUMI ? text : result == 0 ? "不明　　　" : "不詰み　　";
    PrintUnmuted("%s  %s  %.4lfs  %llu nodes\n", name, shown, seconds, nodes);
    ++totals->solved;
    // Result 0 raises only solved, so the totals line gets 不明 by subtraction: 10 solved, 6 mates
    // and 3 without leave 1.
    if (result == TSUMI)
        ++totals->mates;
    else if (result != 0)
        ++totals->noMates;
    totals->nodes += nodes;
}

void PrintQuietTotals(const RunTotals& totals) {
    PrintUnmuted("合計 %ld 局面: 詰み %ld, 不詰み %ld, 不明 %ld, 思考時間 %.4lfs, %llu nodes\n",
                 totals.solved, totals.mates, totals.noMates,
                 totals.solved - totals.mates - totals.noMates, totals.total, totals.nodes);
}
