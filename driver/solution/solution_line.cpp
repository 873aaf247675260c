#include "solution_line.h"

#include "base/output.h"

namespace {

// The first-proof line of a solve stopped there, or of a shortest-mate search cut short,
// is not known to be the shortest; a mate in one always is.
const char* LengthNote(const MateOutcome& o, bool firstProofOnly) {
    if (o.provenShortest || o.length == 1) return "最短";
    return firstProofOnly ? "最初の証明の手順, 最短か未確認" : "時間内に見つけた最短, 最短か未確認";
}

}  // namespace

void PrintMoveTexts(const Te* line, int length, int orientation) {
    for (int i = 0; i < length; ++i) {
        char text[11];
        line[i].Text(text, orientation);
        Print(" %s", text);
    }
}

void PrintSolutionLine(const MateOutcome& o, bool firstProofOnly, int orientation) {
    Print("D6: 手数 %d (%s), 手順", o.length, LengthNote(o, firstProofOnly));
    PrintMoveTexts(o.line, o.length, orientation);
    Print("\n");
}

void PrintConventionLine(const ConventionOutcome& o, int orientation) {
    const char* note = o.provenShortest || o.length == 1
                           ? "無駄合を数えない, 最短"
                           : "無駄合を数えない, 時間内に見つけた最短, 最短か未確認";
    Print("D6: 手数 %d (%s), 手順", o.length, note);
    PrintMoveTexts(o.line, o.length, orientation);
    Print("\n");
}
