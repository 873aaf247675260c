#!/bin/sh
# Solves sets of a problem corpus with kazane -D6 -p and opens every KIF record it writes, as
# written, with the three readers of kif_replay.mjs (shogiops, tsshogi, json-kifu-format).
#
# Usage: tests/tools/check_records.sh CORPUS_DIR [kazane options...]
#   CORPUS_DIR holds one folder per set with its *.mal problems (the corpus's mal folder).
#   Options (e.g. -s 30, -H 256) go to kazane before its own -D6 -p.
# Variables:
#   KAZANE  the program (default: build/driver/kazane beside this script's folders)
#   SETS    the set folders to run, blank-separated (default: the machine-made sets
#           nshogi_mate01 ya5m_mate03 ya5m_mate05 ya5m_mate07 ya5m_mate09 ya5m_mate11 gts
#           yo_jissen, those of them that CORPUS_DIR has)
#   JOBS    kazane's -j (default: the processors, at most 8)
#   TSV     problems.tsv with the listed mate lengths (default: the one in CORPUS_DIR or
#           beside it; without one the lengths are not compared)
#
# Needs node and the readers (npm ci --prefix tests/tools). Prints one line per set: problems,
# records written, records every reader opened and replayed to a mate, records whose length is
# the listed one, and records that keep a piece unpromoted where it could promote (written
# without 不成). Each record a reader refuses is named on standard error; the status is 1 when
# any record failed, a problem got no record or a length differs.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
KAZANE=${KAZANE:-$here/../../build/driver/kazane}

if [ $# -lt 1 ]; then
    sed -n '2,21p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
fi
corpus=$(cd "$1" && pwd)
shift

case $KAZANE in /*) ;; *) KAZANE=$PWD/$KAZANE ;; esac
if [ ! -x "$KAZANE" ]; then
    echo "check_records: $KAZANE is not an executable (set KAZANE)" >&2
    exit 2
fi
if ! (cd "$here" && node kif_replay.mjs) > /dev/null 2>&1; then
    echo "check_records: node or the readers are missing (npm ci --prefix tests/tools)" >&2
    exit 2
fi

if [ -z "${TSV:-}" ]; then
    TSV=$corpus/problems.tsv
    [ -f "$TSV" ] || TSV=$corpus/../problems.tsv
fi
if [ -z "${SETS:-}" ]; then
    SETS=
    for set in nshogi_mate01 ya5m_mate03 ya5m_mate05 ya5m_mate07 ya5m_mate09 ya5m_mate11 gts \
        yo_jissen; do
        [ -d "$corpus/$set" ] && SETS="$SETS $set"
    done
fi
if [ -z "${JOBS:-}" ]; then
    JOBS=$(nproc 2> /dev/null || echo 1)
    [ "$JOBS" -gt 8 ] && JOBS=8
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/check_records.XXXXXX")
trap 'rm -rf "$work"' EXIT

printf '%-16s %8s %8s %8s %8s %10s\n' set problems records opened length unpromoted
status=0
for set in $SETS; do
    dir=$corpus/$set
    mkdir "$work/$set"
    (cd "$dir" && ls | grep '\.mal$' | LC_ALL=C sort) > "$work/$set.lst"
    problems=$(wc -l < "$work/$set.lst" | tr -d ' ')
    if ! (cd "$dir" && "$KAZANE" "$@" -j "$JOBS" -D6 -p "$work/$set" "@$work/$set.lst") \
        > "$work/$set.out" 2> "$work/$set.err"; then
        echo "check_records: kazane failed on $set:" >&2
        head -n 5 "$work/$set.err" >&2
        status=1
    fi
    find "$work/$set" -name '*.kif' | LC_ALL=C sort > "$work/$set.kifs"
    records=$(wc -l < "$work/$set.kifs" | tr -d ' ')
    (cd "$here" && tr '\n' '\0' < "$work/$set.kifs" | xargs -0 -r node kif_replay.mjs) \
        > "$work/$set.replay"
    # set \t id \t length, for the ids of this set.
    if [ -f "$TSV" ]; then
        awk -F'\t' -v set="$set" '$1 == set { print $2 "\t" $4 }' "$TSV" > "$work/$set.lengths"
    else
        : > "$work/$set.lengths"
    fi
    # The record's file name without .kif is the problem's without .mal.
    counts=$(awk -F'\t' -v lengths="$work/$set.lengths" '
        BEGIN { while ((getline line < lengths) > 0) { split(line, f, "\t"); listed[f[1]] = f[2] } }
        {
            if ($2 != "ok" || $5 != "mate") { print $1 ": " $2 > "/dev/stderr"; next }
            ++opened; kept += $6 > 0
            id = $1; sub(/.*\//, "", id); sub(/\.kif$/, "", id)
            if (!(id in listed)) next
            if (listed[id] == $4) ++same
            else print $1 ": " $4 " plies, listed " listed[id] > "/dev/stderr"
        }
        END { printf "%d %d %d\n", opened, same, kept }' "$work/$set.replay")
    opened=${counts%% *}
    rest=${counts#* }
    same=${rest%% *}
    kept=${rest#* }
    [ -s "$work/$set.lengths" ] || same=-
    printf '%-16s %8s %8s %8s %8s %10s\n' "$set" "$problems" "$records" "$opened" "$same" "$kept"
    [ "$records" -eq "$problems" ] && [ "$opened" -eq "$records" ] || status=1
    [ "$same" = - ] || [ "$same" -eq "$records" ] || status=1
done
exit $status
