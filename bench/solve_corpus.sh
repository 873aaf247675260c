#!/bin/sh
# Solves every set of a problem corpus with kazane and scores each set's result log with verdo.
#
# Usage: bench/solve_corpus.sh CORPUS_DIR [kazane options...]
#   CORPUS_DIR holds one folder per set, each with its *.mal problems and an answers.txt in
#   verdo's format. Options (e.g. -s 10, -L 4, -D2) go to kazane before its own -o.
# Variables:
#   KAZANE, VERDO  the programs (default: build/driver/kazane and build/checker/verdo beside
#                  this script's folder)
#   SETS           the set folders to run, blank-separated (default: every folder with an
#                  answers.txt, in name order)
#   KEEP           a folder to keep the list files, logs and scores in (default: a temporary
#                  folder, removed at the end)
#
# Prints one line per set: problems, correct, wrong and undecided log lines (verdo's counts;
# with -L n each problem gives n lines), the summed solving time and the overall speed.
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
KAZANE=${KAZANE:-$here/build/driver/kazane}
VERDO=${VERDO:-$here/build/checker/verdo}

if [ $# -lt 1 ]; then
    sed -n '3,16p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
fi
corpus=$(cd "$1" && pwd)
shift

# kazane runs inside each set's folder, so relative program paths are made absolute first.
case $KAZANE in /*) ;; *) KAZANE=$PWD/$KAZANE ;; esac
case $VERDO in /*) ;; *) VERDO=$PWD/$VERDO ;; esac
for program in "$KAZANE" "$VERDO"; do
    if [ ! -x "$program" ]; then
        echo "solve_corpus: $program is not an executable (set KAZANE / VERDO)" >&2
        exit 2
    fi
done

if [ -n "${KEEP:-}" ]; then
    mkdir -p "$KEEP"
    work=$(cd "$KEEP" && pwd)
else
    work=$(mktemp -d "${TMPDIR:-/tmp}/solve_corpus.XXXXXX")
    trap 'rm -rf "$work"' EXIT
fi

if [ -z "${SETS:-}" ]; then
    SETS=$(cd "$corpus" && for d in */; do [ -f "$d/answers.txt" ] && echo "${d%/}"; done)
fi

printf '%-16s %8s %8s %8s %9s %12s %12s\n' set problems correct wrong undecided "time(s)" knps
status=0
for set in $SETS; do
    dir=$corpus/$set
    if [ ! -f "$dir/answers.txt" ]; then
        echo "solve_corpus: $dir has no answers.txt, skipped" >&2
        status=1
        continue
    fi
    list=$work/$set.lst
    log=$work/$set.log
    score=$work/$set.score
    (cd "$dir" && ls | grep '\.mal$' | LC_ALL=C sort) > "$list"
    problems=$(wc -l < "$list" | tr -d ' ')
    rm -f "$log"
    # kazane runs in the set's folder so the log names the files as answers.txt does.
    if ! (cd "$dir" && "$KAZANE" "$@" -o "$log" "@$list") > "$work/$set.out" 2> "$work/$set.err"; then
        echo "solve_corpus: kazane failed on $set (see $work/$set.err)" >&2
        status=1
    fi
    if [ ! -s "$log" ]; then
        printf '%-16s %8s %8s %8s %9s %12s %12s\n' "$set" "$problems" - - - - -
        status=1
        continue
    fi
    "$VERDO" "$dir/answers.txt" "$log" > "$score" 2> "$work/$set.verdo.err" || status=1
    # The summary is verdo's last six lines (correct, wrong, undecided, rate, time, speed);
    # only their numbers are read, so the Shift_JIS labels need no decoding.
    summary=$(tail -n 6 "$score" | LC_ALL=C sed 's/[^0-9.]*\([0-9][0-9.]*\).*/\1/; t; s/.*/-/')
    correct=$(echo "$summary" | sed -n 1p)
    wrong=$(echo "$summary" | sed -n 2p)
    undecided=$(echo "$summary" | sed -n 3p)
    seconds=$(echo "$summary" | sed -n 5p)
    knps=$(echo "$summary" | sed -n 6p)
    printf '%-16s %8s %8s %8s %9s %12s %12s\n' "$set" "$problems" "$correct" "$wrong" \
        "$undecided" "$seconds" "$knps"
done
exit $status
