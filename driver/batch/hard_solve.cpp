#include "hard_solve.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/clock.h"
#include "base/output.h"
#include "base/system.h"
#include "driver/options.h"
#include "driver/solution/kif_record.h"
#include "driver/solution/proof_verify.h"
#include "driver/solution/record_file.h"
#include "mate/line_check.h"
#include "mate/mate.h"
#include "mate/mate_table.h"

namespace {

MateOutcome outcome;

// The first-proof line of a solve stopped there, or of a shortest-mate search cut short,
// is not known to be the shortest; a mate in one always is.
const char* LengthNote(const MateOutcome& o) {
    if (o.provenShortest || o.length == 1) return "最短";
    return firstProofOnly ? "最初の証明の手順, 最短か未確認" : "時間内に見つけた最短, 最短か未確認";
}

// A list position's name "file:N" (N a line number above 0) as its file and line; any other
// name is a file of its own, line 0.
int SplitListName(const char* name, char* file, size_t size) {
    const char* colon = strrchr(name, ':');
    int line = 0;
    if (colon != nullptr && colon[1] != 0 && strspn(colon + 1, "0123456789") == strlen(colon + 1) &&
        strlen(colon + 1) <= 9 && size_t(colon - name) < size) {
        line = atoi(colon + 1);
        if (line > 0) {
            memcpy(file, name, size_t(colon - name));
            file[colon - name] = 0;
            return line;
        }
    }
    snprintf(file, size, "%s", name);
    return 0;
}

}  // namespace

bool PrepareHardSolver() {
    if (MateTableResize(size_t(tableMebibytes))) return true;
    fprintf(stderr, "kazane: -H %ld: this machine cannot give a table of %ld MiB\n",
            tableMebibytes, tableMebibytes);
    return false;
}

int SolveHard(Board& board, int side, Te* answer, uint64_t* nodes, HardReport* report) {
    MateLimits limits;
    limits.deadline = MilliClock() + long(timeBudgetSeconds) * 1000;
    limits.shortest = !firstProofOnly;
    SolveMate(board, side, limits, nullptr, nullptr, &outcome);
    *report = {outcome.result, &outcome, 0.0, 0};
    *nodes = outcome.firstProofNodes;
    const double seconds = outcome.elapsedMs * 0.001;
    const char* verdict = outcome.result == TSUMI     ? "詰み"
                          : outcome.result == FUTSUMI ? "不詰"
                                                      : "不明";
    if (outcome.result == TSUMI)
        Print("D6: %s %d手, ", verdict, outcome.length);
    else
        Print("D6: %s, ", verdict);
    Print("nodes=%llu, %.0f nps, hashfull=%.1f%%, gc=%llu\n", (unsigned long long)outcome.nodes,
          seconds > 0 ? double(outcome.nodes) / seconds : 0.0, outcome.hashfullPermille / 10.0,
          (unsigned long long)MateTableCollections());
    // What the guard against a search without progress did, where it had to.
    if (outcome.stuckChildren != 0 || outcome.widenings != 0)
        Print("D6: 進展のない探索: 子局面を閾値いっぱいで探し直した %llu 回, 閾値の幅を広げた %d 回\n",
              (unsigned long long)outcome.stuckChildren, outcome.widenings);
    if (outcome.result == TSUMI && outcome.elapsedMs > outcome.firstProofMs)
        report->secondsAfterProof = (outcome.elapsedMs - outcome.firstProofMs) * 0.001;
    if (outcome.result != TSUMI) return outcome.result;

    char why[LINE_CHECK_WHY_SIZE > PROOF_WHY_SIZE ? LINE_CHECK_WHY_SIZE : PROOF_WHY_SIZE];
    if (!CheckMateLine(board, side, outcome.line, outcome.length, why, sizeof(why))) {
        Print("D6: 手順の検査で不合格 (%s), 不明とする\n", why);
        report->result = 0;
        return 0;
    }
    if (verifyProof) {
        const int64_t start = QueryCounter();
        ProofSize size;
        const bool ok = VerifyProof(board, side, outcome.line, outcome.length,
                                    MilliClock() + long(timeBudgetSeconds) * 1000, &size, why,
                                    sizeof(why));
        report->uncountedTicks = QueryCounter() - start;
        const double checkSeconds = double(report->uncountedTicks) / double(CounterFrequency());
        if (!ok) {
            Print("D6: 証明の検証で不合格 (%s), %.4lfs, 不明とする\n", why, checkSeconds);
            report->result = 0;
            return 0;
        }
        Print("D6: 証明の検証 合格, 攻方 %llu 局面, 玉方 %llu 局面, %.4lfs\n",
              (unsigned long long)size.attackerNodes, (unsigned long long)size.defenderNodes,
              checkSeconds);
    }
    *answer = outcome.line[0];
    return TSUMI;
}

void TidyHardSolver() { MateTableTidy(); }

void PrintHardUndecided(const HardReport& report) {
    const MateOutcome& o = *report.outcome;
    if (o.result == TSUMI) {
        Print("検査で不合格のため、詰みがあるか不明\n");
        return;
    }
    switch (o.stop) {
        case MateStop::kLength:
            Print("%d手を超える手順は読めず、詰みがあるか不明\n", MATE_LINE_MAX);
            break;
        case MateStop::kWorkspace:
            Print("探索の作業領域が尽き、詰みがあるか不明\n");
            break;
        default:
            Print("%d秒以内に詰みがあるか不明\n", timeBudgetSeconds);
            break;
    }
}

void PrintHardLine(const HardReport& report, int orientation) {
    if (report.result != TSUMI) return;
    const MateOutcome& o = *report.outcome;
    Print("D6: 手数 %d (%s), 手順", o.length, LengthNote(o));
    for (int i = 0; i < o.length; ++i) {
        char text[11];
        o.line[i].Text(text, orientation);
        Print(" %s", text);
    }
    Print("\n");
}

bool PrepareRecordDirectory() {
    if (MakeFolders(recordDirectory) && CanCreateFilesIn(recordDirectory)) return true;
    fprintf(stderr, "kazane: -p %s: %s\n", recordDirectory, SystemErrorText(errno));
    return false;
}

bool WriteHardRecord(const char* problemName, const Board& start, int side, const Te* line,
                     int length, int orientation) {
    if (recordDirectory == nullptr) return false;
    char file[KIF_PATH_SIZE], path[KIF_PATH_SIZE];
    const int listLine = SplitListName(problemName, file, sizeof(file));
    if (!KifRecordPath(recordDirectory, file, listLine, path, sizeof(path))) {
        fprintf(stderr, "%s: no record: its path in %s cannot be formed\n", problemName,
                recordDirectory);
        return false;
    }
    errno = 0;
    if (MakeParentFolders(path) &&
        WriteKifRecord(path, start, side, line, length, orientation, overwriteRecords))
        return true;
    const char* why = errno == EEXIST ? "a record of that name is there (-f replaces it)"
                      : errno != 0    ? SystemErrorText(errno)
                                      : "the line was refused";
    fprintf(stderr, "%s: record not written: %s\n", path, why);
    return false;
}
