#!/bin/bash
# -D6 on several threads against one: the 200 classics (zukou, musou) at -s 30 -H 1024 with
# -T 1 and with -T N, whole solves (the shortest mate included). Prints, for the problems both
# decide, the total of the solve times (思考時間) of each and their ratio; the same for the
# longest classics one by one; how many each decided; and the peak resident memory of each run.
#
# Usage: bench/parallel.sh CORPUS_DIR [threads (default 8)] [seconds (default 30)]
#   CORPUS_DIR holds the zukou and musou folders, and problems.tsv in it or beside it.
# Variables: BUILD (default: build beside this script's folder), LONGEST (plies from which a
#   classic counts as one of the longest, default 200), ROWS (a file for one row per problem:
#   name, plies, then decided and solve time with -T 1 and with -T N). Runs take the first
#   processors the process may use; nothing else should run on them.
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$here/build}
kazane=$BUILD/driver/kazane
corpus=$(cd "$1" && pwd)
threads=${2:-8}
seconds=${3:-30}
longest=${LONGEST:-200}
tsv=$corpus/problems.tsv
[ -f "$tsv" ] || tsv=$corpus/../problems.tsv
[ -x "$kazane" ] || { echo "missing $kazane: build first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

awk -F'\t' '$1 == "zukou" || $1 == "musou" {print $1 "/" $2 ".mal\t" $4}' "$tsv" > "$work/classics.tsv"
cut -f1 "$work/classics.tsv" | sed "s|^|$corpus/|" > "$work/classics.lst"

# One run: per problem "name decided seconds" in $work/$tag.txt, its peak memory in KiB.
run() {  # tag threads
    rm -f "$work/$1.log"
    /usr/bin/time -f '%M' -o "$work/$1.rss" "$kazane" -D6 -T "$2" -s "$seconds" -H 1024 \
        -o "$work/$1.log" "@$work/classics.lst" > "$work/$1.out" 2> /dev/null || true
    # The solve times in the console order, the answers in the log's: the same problems.
    # (not the run's total, 総思考時間)
    LC_ALL=C grep -a "$(printf '\216\166\215\154\216\236\212\324')" "$work/$1.out" |
        LC_ALL=C grep -av "$(printf '\221\215\216\166\215\154')" |
        LC_ALL=C sed -E 's/.*[^0-9.]([0-9]+\.[0-9]+)s$/\1/' > "$work/$1.times"
    LC_ALL=C awk -F'\t' -v unknown="$(printf '\225\163\226\276')" \
        '{print $1 "\t" (substr($2, 1, 4) == unknown ? 0 : 1)}' "$work/$1.log" > "$work/$1.decided"
    paste "$work/$1.decided" "$work/$1.times" > "$work/$1.txt"
}
run one 1
run many "$threads"

paste "$work/one.txt" "$work/many.txt" | awk -F'\t' -v n="$threads" '
    {d1 += $2; dn += $5} $2 && $5 {t1 += $3; tn += $6; both++}
    END {
        printf "decided: %d with -T 1, %d with -T %d (of %d)\n", d1, dn, n, NR
        printf "both decided: %d, solve times %.1f s with -T 1, %.1f s with -T %d, ratio %.3f\n",
            both, t1, tn, n, (t1 > 0 ? tn / t1 : 0)
    }'
echo "the longest classics (from $longest plies), solve times with -T 1 and -T $threads:"
paste "$work/classics.tsv" "$work/one.txt" "$work/many.txt" |
    awk -F'\t' -v from="$longest" '$2 >= from {printf "  %-14s %4d plies  %8.1f s  %8.1f s  %5.1f times faster\n", $1, $2, $5, $8, ($8 > 0 ? $5 / $8 : 0)}'
[ -n "${ROWS:-}" ] && paste "$work/classics.tsv" "$work/one.txt" "$work/many.txt" | cut -f1,2,4,5,7,8 > "$ROWS"
echo "peak resident memory: $(cat "$work/one.rss") KiB with -T 1, $(cat "$work/many.rss") KiB with -T $threads"
