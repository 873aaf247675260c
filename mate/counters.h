// Search statistics, process-wide, reset by the driver before each orientation.
#ifndef KAZANE_MATE_COUNTERS_H
#define KAZANE_MATE_COUNTERS_H

#include <cstdint>

// One node counter per ply: plies 0..769 are reachable, the rest is slack.
constexpr int TSUME_PLY_SLOTS = 793;

extern uint32_t tsume_nodes;  // mate-search nodes
extern uint32_t tsumePlyNodes[TSUME_PLY_SLOTS];

// Mate-table counters.
extern uint32_t hashHits;
extern uint32_t superiorHits;
extern uint32_t hashCollisions;
extern uint32_t hashReplacements;
extern uint32_t hashOverflows;

// Calls of the df-pn routines.
extern uint32_t called_Board_MateDFPN;
extern uint32_t called_Board_CheckMateDFPN;
extern uint32_t called_Board_AntiCheckMateDFPN;
extern uint32_t called_Board_CalcMinDFPN;
extern uint32_t called_Board_CalcSumDFPN;
extern uint32_t called_Board_SelectBestCheck;
extern uint32_t called_Board_SelectBestAntiCheck;

// MilliClock() at the start of the current solve; elapsed times in solver messages count
// from here.
extern long solveStartClock;

// Zeroes every counter above and sets solveStartClock to now.
void ZeroCounters();

#endif  // KAZANE_MATE_COUNTERS_H
