#!/bin/bash
# Runs the soundness tests of -D6 on several threads again and again: the answer of a run on
# threads may differ from the last, a wrong one never. Prints each run's verdict and exits 1
# if any run failed.
#
# Usage: bench/parallel_soundness.sh [runs (default 20)] [threads (default 8)]
# Variables: BUILD (default: build beside this script's folder).
set -u

here=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$here/build}
tests=$BUILD/tests/mate/mate_tests
runs=${1:-20}
threads=${2:-8}
[ -x "$tests" ] || { echo "missing $tests: build first (cmake --build build)" >&2; exit 1; }

filter='Soundness.NoMateIsNeverCalledMate:Soundness.MateIsNeverCalledNoMate:MateDisproof.DerivedPositionsOnThreads*'
failed=0
for run in $(seq "$runs"); do
    if KAZANE_TEST_THREADS=$threads "$tests" --gtest_filter="$filter" > /tmp/kazane-soundness.$$ 2>&1; then
        echo "run $run: sound ($(grep -h 'threads\|on threads' /tmp/kazane-soundness.$$ | tr '\n' ' '))"
    else
        echo "run $run: FAILED"
        grep -h -A3 'Failure' /tmp/kazane-soundness.$$ | head -20
        failed=1
    fi
done
rm -f /tmp/kazane-soundness.$$
exit $failed
