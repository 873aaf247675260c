/*
 * Puts a found mate through up to two checks: a replay of its line and then, only if that passes
 * and verify is set, a timed walk of its proof. Both entry points zero *walkTicks before anything
 * can fail and share WalkProof, so the deadline, the timing and the printed result are the same
 * for both. A mate that fails either check is printed as unknown and gives false.
 */
#include "solution_check.h"

#include "base/clock.h"
#include "base/output.h"
#include "mate/convention_check.h"
#include "mate/line_check.h"
#include "proof_verify.h"

namespace {

// Takes the larger of the two limits, so one buffer size holds the reason of either checker.
constexpr size_t WHY_SIZE = LINE_CHECK_WHY_SIZE > PROOF_WHY_SIZE ? LINE_CHECK_WHY_SIZE
                                                                 : PROOF_WHY_SIZE;

// The deadline is an absolute MilliClock time: 5 seconds become the present reading plus 5000.
// *walkTicks is set before ok is tested, so the caller gets the time of a failed walk too.
bool WalkProof(MateSolver& solver, Board& board, int side, const MateOutcome& outcome,
               int verifySeconds, int64_t* walkTicks) {
    char why[WHY_SIZE];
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

}  // namespace

bool CheckSolution(MateSolver& solver, Board& board, int side, const MateOutcome& outcome,
                   bool verify, int verifySeconds, int64_t* walkTicks) {
    *walkTicks = 0;
    char why[WHY_SIZE];
    if (!CheckMateLine(board, side, outcome.line, outcome.length, why, sizeof(why))) {
        Print("D6: 手順の検査で不合格 (%s), 不明とする\n", why);
        return false;
    }
    return !verify || WalkProof(solver, board, side, outcome, verifySeconds, walkTicks);
}

bool CheckConventionSolution(MateSolver& solver, Board& board, int side,
                             const ConventionOutcome& convention, const MateOutcome& plain,
                             bool verify, int verifySeconds, int64_t* walkTicks) {
    *walkTicks = 0;
    char why[WHY_SIZE];
    if (ConventionLineFault(board, side, convention.line, convention.length, why, sizeof(why)) !=
        0) {
        Print("D6: 手順の検査で不合格 (%s), 不明とする\n", why);
        return false;
    }
    // Without verify the convention line alone decides, and plain is not read.
    if (!verify) return true;
    if (!CheckMateLine(board, side, plain.line, plain.length, why, sizeof(why))) {
        Print("D6: 手順の検査で不合格 (%s), 不明とする\n", why);
        return false;
    }
    return WalkProof(solver, board, side, plain, verifySeconds, walkTicks);
}
