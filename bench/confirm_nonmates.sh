#!/bin/bash
# Keeps the candidate positions that a solver of its own proves to hold no mate: df-pn (the
# default solver) and -D2 each get every candidate, and a position stays when either proves
# "no mate" and neither proves a mate (a disagreement is printed, and the run fails). Comment
# lines before a kept position are kept with it. At most PER_SET positions are kept per source
# set (the first word of the comment, up to the slash).
#
# Usage: bench/confirm_nonmates.sh candidates.sfen out.sfen [seconds (default 5)]
# Variables: BUILD (default: build beside this script's folder), JOBS (default: processors),
#   PER_SET (default: no cap).
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$here/build}
kazane=$BUILD/driver/kazane
candidates=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
out=$2
seconds=${3:-5}
jobs=${JOBS:-$(nproc)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cp "$candidates" "$work/c.sfen"
# The answer of each log line by its Shift_JIS bytes: 不詰 no mate, 不明 undecided.
outcomes() {
    LC_ALL=C awk -F'\t' -v nomate="$(printf '\225\163\213\154')" -v unknown="$(printf '\225\163\226\276')" \
        '{split($1, n, ":"); a = substr($2, 1, 4); print n[2] "\t" (a == nomate ? "nomate" : a == unknown ? "unknown" : "mate")}' "$1" | sort -k1,1
}
for solver in D4 D2; do
    (cd "$work" && "$kazane" -j "$jobs" -"$solver" -s "$seconds" -o "$solver.log" c.sfen > /dev/null 2>&1) || true
    outcomes "$work/$solver.log" > "$work/$solver.txt"
done
join -t $'\t' "$work/D4.txt" "$work/D2.txt" > "$work/both.txt"
status=0
if awk -F'\t' '($2 == "mate" && $3 == "nomate") || ($2 == "nomate" && $3 == "mate")' "$work/both.txt" | grep .; then
    echo "the solvers disagree on the lines above" >&2
    status=1
fi
awk -F'\t' '($2 == "nomate" && $3 != "mate") || ($3 == "nomate" && $2 != "mate") {print $1}' "$work/both.txt" > "$work/keep.txt"
awk -v cap="${PER_SET:-0}" 'NR == FNR {keep[$1] = 1; next}
    /^#/ {comment = comment $0 "\n"; next}
    FNR in keep {
        split(substr(comment, 3), w, "/")
        if (cap == 0 || ++taken[w[1]] <= cap) printf "%s%s\n", comment, $0
    }
    {comment = ""}' "$work/keep.txt" "$work/c.sfen" > "$out"
echo "$(grep -c '^sfen' "$out") of $(grep -c '^sfen' "$work/c.sfen") candidates hold no mate (df-pn: $(grep -c $'\tnomate' "$work/D4.txt"), -D2: $(grep -c $'\tnomate' "$work/D2.txt"))"
exit $status
