// -q: the console's report of a batch in one line per solved orientation and the totals, in
// place of the report of each problem.
#ifndef KAZANE_DRIVER_BATCH_QUIET_REPORT_H
#define KAZANE_DRIVER_BATCH_QUIET_REPORT_H

#include "board/shogi.h"
#include "driver/run_totals.h"

// "<name>  <answer>  <seconds>s  <nodes> nodes": the ten-byte answer as the result log has it
// (the first move mapped back from the orientation, "不詰み　　" or "不明　　　"), the solving
// time as 思考時間 shows it and the nodes of the whole solve. Counted into totals.
void PrintQuietLine(const char* name, int result, Te answer, int orientation, double seconds,
                    unsigned long long nodes, RunTotals* totals);

// "合計 <n> 局面: 詰み <m>, 不詰み <f>, 不明 <u>, 思考時間 <seconds>s, <nodes> nodes".
void PrintQuietTotals(const RunTotals& totals);

#endif  // KAZANE_DRIVER_BATCH_QUIET_REPORT_H
