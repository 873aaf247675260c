/*
 * Maps a solver selector to the tables its solve touches, and uses that one mapping both to add up
 * their size and to bring them into a new worker's memory. WorkersWanted starts no workers when
 * the size is zero, and CheckJobCount multiplies it by the job count.
 */
#include "solver_tables.h"

#include <cstring>

#include "base/memory.h"
#include "driver/options.h"
#include "mate/dfpn_hash.h"
#include "mate/id.h"
#include "mate/mate_solver.h"

namespace {

struct TableRange {
    void* start;
    unsigned long bytes;
};
constexpr int MAX_TABLES = 5;

// The tables one solve of selector touches; returns their number.
int SolverTables(int selector, TableRange ranges[MAX_TABLES]) {
    if (selector == 0 || selector == 4) {
        const TableRange dfpn[MAX_TABLES] = {{HashS, sizeof(HashS)},
                                             {HashG, sizeof(HashG)},
                                             {homesS, sizeof(homesS)},
                                             {homesG, sizeof(homesG)},
                                             {&dfpnBits, sizeof(dfpnBits)}};
        memcpy(ranges, dfpn, sizeof(dfpn));
        return MAX_TABLES;
    }
    if (selector == 2) {
        ranges[0] = {TsumeHash, sizeof(TsumeHash)};
        return 1;
    }
    // -D6 ends here too, so PrepareSolverTables touches nothing for it.
    return 0;
}

}  // namespace

void PrepareSolverTables(int selector) {
    TableRange ranges[MAX_TABLES];
    const int n = SolverTables(selector, ranges);
    for (int i = 0; i < n; ++i) {
        // The advice must precede the populating, as a page's size is settled when it is first
        // brought in.
        AdviseHugePages(ranges[i].start, ranges[i].bytes);
        PopulatePages(ranges[i].start, ranges[i].bytes);
    }
    if (selector == 0 || selector == 4) MarkFreshTablesDFPN();
}

// A -H of 1024 gives 1024 << 20 = 1,073,741,824 bytes; the cast before the shift keeps this from
// overflowing a 32-bit long.
unsigned long long SolverTableBytes(int selector) {
    // -D6's table is sized by -H and filled as the search goes, in each worker on its own.
    if (selector == HARD_SOLVER_SELECTOR)
        return (unsigned long long)(tableMebibytes < 1 ? 1 : tableMebibytes) << 20;
    TableRange ranges[MAX_TABLES];
    const int n = SolverTables(selector, ranges);
    unsigned long long bytes = 0;
    for (int i = 0; i < n; ++i) bytes += ranges[i].bytes;
    return bytes;
}
