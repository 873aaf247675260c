#!/bin/sh
# The composer's check over a corpus: the -Y report's first-ply alternatives on the machine-made
# sets against their answer files, and the -C lengths of the classics against problems.tsv.
#
# Usage: bench/composer.sh CORPUS_DIR
#   CORPUS_DIR holds one folder per set, each with its *.mal problems and an answers.txt;
#   problems.tsv is read from CORPUS_DIR or the folder above it.
# Variables:
#   KAZANE     the program (default: build/driver/kazane beside this script's folder)
#   JOBS       problems solved at once, kazane's -j (default 8)
#   OTHERS     the machine-made sets (default: those of CORPUS_DIR among nshogi_mate01 gts
#              yo_jissen ya5m_mate03 ... ya5m_mate11); their options: OTHERS_OPTIONS (default
#              -s 10 -H 256)
#   CLASSICS   the classical sets (default: zukou musou); their options: CLASSICS_OPTIONS
#              (default -s 60 -H 1024)
#   KEEP       a folder to keep the lists and consoles in (default: a temporary folder)
#   (OTHERS=" " or CLASSICS=" " runs none of those sets.)
#
# Prints, per set, the problems that differ and a line of totals (see composer_check.py).
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
KAZANE=${KAZANE:-$here/build/driver/kazane}
JOBS=${JOBS:-8}
OTHERS_OPTIONS=${OTHERS_OPTIONS:--s 10 -H 256}
CLASSICS_OPTIONS=${CLASSICS_OPTIONS:--s 60 -H 1024}

if [ $# -lt 1 ]; then
    sed -n '2,19p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
fi
corpus=$(cd "$1" && pwd)
case $KAZANE in /*) ;; *) KAZANE=$PWD/$KAZANE ;; esac
if [ ! -x "$KAZANE" ]; then
    echo "composer: $KAZANE is not an executable (set KAZANE)" >&2
    exit 2
fi
tsv=$corpus/problems.tsv
[ -f "$tsv" ] || tsv=$corpus/../problems.tsv
if [ ! -f "$tsv" ]; then
    echo "composer: no problems.tsv in $corpus or above it" >&2
    exit 2
fi

if [ -n "${KEEP:-}" ]; then
    mkdir -p "$KEEP"
    work=$(cd "$KEEP" && pwd)
else
    work=$(mktemp -d "${TMPDIR:-/tmp}/composer.XXXXXX")
    trap 'rm -rf "$work"' EXIT
fi

if [ -z "${OTHERS:-}" ]; then
    OTHERS=
    for set in nshogi_mate01 gts yo_jissen ya5m_mate03 ya5m_mate05 ya5m_mate07 ya5m_mate09 \
        ya5m_mate11; do
        [ -d "$corpus/$set" ] && OTHERS="$OTHERS $set"
    done
fi
CLASSICS=${CLASSICS:-zukou musou}

# One run per set, its problems in name order; kazane's -j solves JOBS of them at once.
run() {  # set, options...
    set=$1
    shift
    ls "$corpus/$set" | grep '\.mal$' | LC_ALL=C sort | sed "s|^|$corpus/$set/|" > "$work/$set.lst"
    # shellcheck disable=SC2068
    "$KAZANE" -D6 $@ -j "$JOBS" "@$work/$set.lst" > "$work/$set.out" 2> "$work/$set.err" ||
        echo "composer: kazane failed on $set (see $work/$set.err)" >&2
}
for set in $OTHERS; do
    # shellcheck disable=SC2086
    run "$set" -Y $OTHERS_OPTIONS
done
for set in $CLASSICS; do
    [ -d "$corpus/$set" ] || continue
    # shellcheck disable=SC2086
    run "$set" -C $CLASSICS_OPTIONS
done

for set in $OTHERS; do
    echo "== $set (-Y $OTHERS_OPTIONS)"
    python3 "$here/bench/composer_check.py" others "$corpus/$set/answers.txt" "$work/$set.out"
done
for set in $CLASSICS; do
    [ -d "$corpus/$set" ] || continue
    echo "== $set (-C $CLASSICS_OPTIONS)"
    python3 "$here/bench/composer_check.py" lengths "$tsv" "$work/$set.out"
done
