/*
 * Holds the process-wide search statistics as plain globals that the search code increments
 * directly, and restarts them together with the solve clock.
 */
#include "counters.h"

#include <cstring>

#include "base/clock.h"

uint32_t tsume_nodes;
// Indexed by ply with no bounds check; the df-pn search counts nodes as deep as maxPly + 1.
uint32_t tsumePlyNodes[TSUME_PLY_SLOTS];

uint32_t hashHits;
uint32_t superiorHits;
uint32_t hashCollisions;
uint32_t hashReplacements;
uint32_t hashOverflows;

uint32_t called_Board_MateDFPN;
uint32_t called_Board_CheckMateDFPN;
uint32_t called_Board_AntiCheckMateDFPN;
uint32_t called_Board_CalcMinDFPN;
uint32_t called_Board_CalcSumDFPN;
// CheckMateDFPN also raises this in its own loop, where it picks a child without calling
// SelectBestCheck.
uint32_t called_Board_SelectBestCheck;
uint32_t called_Board_SelectBestAntiCheck;

long solveStartClock;

void ZeroCounters() {
    tsume_nodes = 0;
    std::memset(tsumePlyNodes, 0, sizeof(tsumePlyNodes));
    hashHits = 0;
    superiorHits = 0;
    hashCollisions = 0;
    hashReplacements = 0;
    hashOverflows = 0;
    called_Board_MateDFPN = 0;
    called_Board_CheckMateDFPN = 0;
    called_Board_AntiCheckMateDFPN = 0;
    called_Board_CalcMinDFPN = 0;
    called_Board_CalcSumDFPN = 0;
    called_Board_SelectBestCheck = 0;
    called_Board_SelectBestAntiCheck = 0;
    solveStartClock = MilliClock();
}
