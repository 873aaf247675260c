#!/bin/bash
# Times two builds of kazane on the same problems, in turns on one processor, and prints each
# round's totals and the median ratio of the second build's to the first's. The totals are
# those of the result log (solving times of the decided problems, and nodes), so the figure is
# that of the first proofs where -D6 is run with -F. Rounds in turns share the machine's state,
# which a ratio within one run of this script needs on a busy machine.
#
# Usage: bench/compare_builds.sh OLD_KAZANE NEW_KAZANE LIST_OR_SFEN [kazane options...]
#   LIST_OR_SFEN: a list file of problem paths (given as @list) or a .sfen file.
# Variables: ROUNDS (default 5), CPU (the processor to run on, default the last one).
# Example: bench/compare_builds.sh old/driver/kazane build/driver/kazane m11.lst -D6 -F -s 10
set -eu

absolute() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
old=$(absolute "$1")
new=$(absolute "$2")
problems=$3
shift 3
rounds=${ROUNDS:-5}
cpu=${CPU:-$(($(nproc) - 1))}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

case $problems in
    *.sfen) input=$(absolute "$problems") ;;
    *) input=@$(absolute "$problems") ;;
esac

# Prints "seconds nodes decided" of one run's log.
run() {  # kazane options...
    local kazane=$1
    shift
    rm -f "$work/r.log"
    (cd "$work" && taskset -c "$cpu" "$kazane" "$@" -o r.log "$input" > /dev/null 2>&1) || true
    LC_ALL=C awk -F'\t' -v unknown="$(printf '\225\163\226\276')" \
        'substr($2, 1, 4) != unknown {t += $3; n += $5; d++} END {printf "%.3f %d %d\n", t, n, d}' "$work/r.log"
}

printf '%-6s %12s %12s %8s %12s %12s %8s %7s\n' round "old s" "old nodes" decided "new s" "new nodes" decided ratio
for round in $(seq "$rounds"); do
    read -r ts tn td < <(run "$old" "$@")
    read -r us un ud < <(run "$new" "$@")
    ratio=$(awk -v a="$ts" -v b="$us" 'BEGIN {printf "%.3f", (a > 0) ? b / a : 0}')
    printf '%-6s %12s %12s %8s %12s %12s %8s %7s\n' "$round" "$ts" "$tn" "$td" "$us" "$un" "$ud" "$ratio"
    echo "$ratio" >> "$work/ratios"
done
sort -g "$work/ratios" | awk '{v[NR] = $1} END {printf "median ratio new/old: %s\n", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'
