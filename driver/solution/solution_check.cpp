#include "solution_check.h"

#include "base/clock.h"
#include "base/output.h"
#include "mate/line_check.h"
#include "proof_verify.h"

bool CheckSolution(MateSolver& solver, Board& board, int side, const MateOutcome& outcome,
                   bool verify, int verifySeconds, int64_t* walkTicks) {
    *walkTicks = 0;
    char why[LINE_CHECK_WHY_SIZE > PROOF_WHY_SIZE ? LINE_CHECK_WHY_SIZE : PROOF_WHY_SIZE];
    if (!CheckMateLine(board, side, outcome.line, outcome.length, why, sizeof(why))) {
        Print("D6: 手順の検査で不合格 (%s), 不明とする\n", why);
        return false;
    }
    if (!verify) return true;
    const int64_t start = QueryCounter();
    ProofSize size;
    const bool ok = VerifyProof(solver, board, side, outcome.line, outcome.length,
                                MilliClock() + long(verifySeconds) * 1000, &size, why,
                                sizeof(why));
    *walkTicks = QueryCounter() - start;
    const double checkSeconds = double(*walkTicks) / double(CounterFrequency());
    if (!ok) {
        Print("D6: 証明の検証で不合格 (%s), %.4lfs, 不明とする\n", why, checkSeconds);
        return false;
    }
    Print("D6: 証明の検証 合格, 攻方 %llu 局面, 玉方 %llu 局面, %.4lfs\n",
          (unsigned long long)size.attackerNodes, (unsigned long long)size.defenderNodes,
          checkSeconds);
    return true;
}
