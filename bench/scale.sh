#!/bin/bash
# Batches at scale: the wall time of 1,000 short problems with -j 1 and -j N (the logs must be
# the same once times are masked), and a long SFEN list solved with -j N, whose memory must
# stay flat and whose log must hold one complete line per position.
#
# Usage: bench/scale.sh [CORPUS_DIR]
#   CORPUS_DIR holds one folder per problem set and problems.tsv (default: tests/data/corpus).
# Variables: JOBS (default 8), ROUNDS (pairs of runs, default 5), LINES (positions in the SFEN
#   list, default 100000), BUILD (default: build beside this script's folder).
set -euo pipefail
export LC_ALL=C

here=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$here/build}
JOBS=${JOBS:-8}
ROUNDS=${ROUNDS:-5}
LINES=${LINES:-100000}
corpus=$(cd "${1:-$here/tests/data/corpus}" && pwd)
kazane=$BUILD/driver/kazane
[ -x "$kazane" ] || { echo "missing $kazane: build first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

sets="nshogi_mate01 ya5m_mate03 ya5m_mate05 ya5m_mate07 ya5m_mate09 gts yo_jissen"
mask() { awk -F'\t' 'BEGIN { OFS = "\t" } { $3 = "#"; $6 = "#"; print }' "$1"; }
now() { date +%s.%N; }

# The 1,000 short problems of bench/run.sh.
(for s in $sets; do [ -d "$corpus/$s" ] && ls "$corpus/$s"/*.mal; done) > short.txt
while [ "$(wc -l < short.txt)" -lt 1000 ]; do cat short.txt short.txt > twice.txt; mv twice.txt short.txt; done
head -1000 short.txt > short.lst

# Runs of -j 1 and -j N taken in turns, ROUNDS times: on a shared machine one pair can be off by
# half (other load, memory the host hands back slowly), so each pair's ratio is shown, and the
# median.
ratios=""
for round in $(seq "$ROUNDS"); do
    rm -f one.log many.log
    t0=$(now)
    "$kazane" -o one.log @short.lst > one.out
    t1=$(now)
    "$kazane" -j "$JOBS" -o many.log @short.lst > many.out
    t2=$(now)
    same=no
    cmp -s <(mask one.log) <(mask many.log) && cmp -s <(sed -E 's/[0-9]+\.[0-9]+/#/g' one.out) \
        <(sed -E 's/[0-9]+\.[0-9]+/#/g' many.out) && same=yes
    ratio=$(echo "$t0 $t1 $t2" | awk '{printf "%.2f", ($2 - $1) / ($3 - $2)}')
    ratios="$ratios $ratio"
    echo "$t0 $t1 $t2 $JOBS $same $ratio" | awk '{printf "1000 short problems: -j 1 %.2f s, -j %d %.2f s wall, %s times faster; log and console the same once times are masked: %s\n", $2 - $1, $4, $3 - $2, $6, $5}'
done
echo "$ratios" | tr ' ' '\n' | grep . | sort -n | awk '{r[NR] = $1} END {printf "median of %d rounds: %s times faster\n", NR, r[int((NR + 1) / 2)]}'

# The same runs each after one of its own kind: on a virtual machine, -j N right after -j 1
# takes memory the host has to back again, which a user running -j N over and over does not.
median_wall() {  # jobs [list]
    for round in $(seq "$ROUNDS"); do
        rm -f same.log
        t0=$(now)
        "$kazane" -j "$1" -o same.log "@${2:-short.lst}" > /dev/null
        t1=$(now)
        echo "$t0 $t1" | awk '{printf "%.3f\n", $2 - $1}'
    done | sort -n | awk '{r[NR] = $1} END {print r[int((NR + 1) / 2)]}'
}
one=$(median_wall 1)
many=$(median_wall "$JOBS")
echo "$one $many $JOBS $ROUNDS" | awk '{printf "each after its own kind, median of %d: -j 1 %.2f s, -j %d %.2f s, %.2f times faster\n", $4, $1, $3, $2, $1 / $2}'

# What -j N costs before its first answer: a batch of one problem. Most of it is the workers'
# own tables brought into memory, which a virtual machine may have to back afresh every run.
head -1 short.lst > single.lst
echo "$(median_wall 1 single.lst) $(median_wall "$JOBS" single.lst) $JOBS $ROUNDS" | awk '{printf "one problem, median of %d: -j 1 %.3f s, -j %d %.3f s\n", $4, $1, $3, $2}'

# A long SFEN list: the positions of the same sets from problems.tsv, repeated.
pattern=$(echo "$sets" | sed 's/ /|/g')
awk -F'\t' -v sets="^($pattern)\$" '$1 ~ sets { print $3 }' "$corpus/problems.tsv" > positions.txt
[ -s positions.txt ] || { echo "no positions in $corpus/problems.tsv" >&2; exit 1; }
: > big.sfen
while [ "$(wc -l < big.sfen)" -lt "$LINES" ]; do cat positions.txt >> big.sfen; done
head -"$LINES" big.sfen > list.sfen

# The largest resident size of the parent and of any worker, sampled while the batch runs.
"$kazane" -j "$JOBS" -s 1 -o big.log list.sfen > /dev/null &
pid=$!
parent=0 worker=0
t3=$(now)
while kill -0 "$pid" 2> /dev/null; do
    rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status" 2> /dev/null || echo 0)
    [ "${rss:-0}" -gt "$parent" ] && parent=$rss
    for child in $(cat "/proc/$pid/task/$pid/children" 2> /dev/null); do
        rss=$(awk '/^VmRSS/ {print $2}' "/proc/$child/status" 2> /dev/null || echo 0)
        [ "${rss:-0}" -gt "$worker" ] && worker=$rss
    done
    [ -n "${first:-}" ] || { sleep 1; first=$parent; }
    sleep 0.5
done
wait "$pid"
t4=$(now)
complete=$(grep -cE $'^list\\.sfen:[0-9]+\t[^\t]{10}\t[0-9]+\\.[0-9]{6}\t0\t[0-9]+\t[0-9]+\\.[0-9]{6}$' big.log || true)
echo "$LINES $t3 $t4 $first $parent $worker $complete $JOBS" | awk '{printf "%d SFEN positions, -j %d: %.1f s wall; parent %d KiB resident after 1 s, at most %d KiB; a worker at most %d KiB; %d complete log lines\n", $1, $8, $3 - $2, $4, $5, $6, $7}'
