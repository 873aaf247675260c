#!/bin/bash
# Checks the claims of -D6 against those of -D2 on every problem of a corpus: wherever one
# solver proves a mate the other must not prove none, and the reverse. Prints one line per set
# and every disagreement; exits 1 if there is one.
#
# Usage: bench/check_solvers.sh CORPUS_DIR [seconds per problem (default 3)]
#   CORPUS_DIR holds one folder per set of *.mal problems. Variables: BUILD (default: build
#   beside this script's folder), JOBS (workers per kazane run, default: the processors).
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$here/build}
kazane=$BUILD/driver/kazane
corpus=$(cd "$1" && pwd)
seconds=${2:-3}
jobs=${JOBS:-$(nproc)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The outcome of a log answer, from its Shift_JIS bytes: 不詰 no mate, 不明 undecided.
outcomes() {
    LC_ALL=C awk -F'\t' -v nomate="$(printf '\225\163\213\154')" -v unknown="$(printf '\225\163\226\276')" \
        '{a = substr($2, 1, 4); print $1 "\t" (a == nomate ? "nomate" : a == unknown ? "unknown" : "mate")}' "$1" | sort
}

status=0
printf '%-16s %8s %10s %10s %12s\n' set problems "-D2 mates" "-D6 mates" disagreements
for dir in "$corpus"/*/; do
    set=$(basename "$dir")
    (cd "$dir" && ls | grep '\.mal$' | LC_ALL=C sort) > "$work/$set.lst"
    [ -s "$work/$set.lst" ] || continue
    for solver in D2 D6; do
        rm -f "$work/$set.$solver.log"
        (cd "$dir" && "$kazane" -j "$jobs" -"$solver" -s "$seconds" -H 256 -o "$work/$set.$solver.log" \
            "@$work/$set.lst" > /dev/null 2>&1) || true
        outcomes "$work/$set.$solver.log" > "$work/$set.$solver.txt"
    done
    join -t $'\t' "$work/$set.D2.txt" "$work/$set.D6.txt" |
        awk -F'\t' '($2 == "mate" && $3 == "nomate") || ($2 == "nomate" && $3 == "mate")' > "$work/$set.bad"
    printf '%-16s %8d %10d %10d %12d\n' "$set" "$(wc -l < "$work/$set.lst")" \
        "$(grep -c $'\tmate$' "$work/$set.D2.txt" || true)" "$(grep -c $'\tmate$' "$work/$set.D6.txt" || true)" \
        "$(wc -l < "$work/$set.bad")"
    if [ -s "$work/$set.bad" ]; then
        sed "s|^|  $set/|" "$work/$set.bad"
        status=1
    fi
done
exit $status
