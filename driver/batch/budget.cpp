/*
 * Turns a limit in seconds into a node count or a millisecond count, multiplying in 64 bits first
 * and only then clamping to the result type, so that extreme limits saturate and negative ones
 * give 0.
 */
#include "budget.h"

#include <climits>
#include <cstdint>

namespace {

constexpr int64_t MILLISECONDS_PER_SECOND = 1000;
constexpr int64_t NODES_PER_MILLISECOND = 150;

}  // namespace

int NodeBudget(int seconds) {
    // 64 bits hold INT_MAX seconds x 150,000 with room to spare.
    const int64_t nodes = int64_t(seconds) * MILLISECONDS_PER_SECOND * NODES_PER_MILLISECOND;
    if (nodes > INT_MAX) return INT_MAX;
    return nodes < 0 ? 0 : int(nodes);
}

unsigned long TimeBudgetMilliseconds(int seconds) {
    const int64_t milliseconds = int64_t(seconds) * MILLISECONDS_PER_SECOND;
    if (milliseconds < 0) return 0;
    // 4,294,968 seconds make 4,294,968,000 ms, just past the 32-bit maximum of 4,294,967,295.
    if (uint64_t(milliseconds) > ULONG_MAX) return ULONG_MAX;  // a 32-bit long
    return (unsigned long)milliseconds;
}
