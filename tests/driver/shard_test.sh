#!/bin/bash
# The sharded runs against one kazane run over the same list: the Slurm steps (the array tasks
# run here one after the other) and bench/shard_run.sh with GNU parallel on this machine.
# Exits 77 (skipped) when GNU parallel is not installed.
#
# Usage: shard_test.sh KAZANE VERDO TEST_DATA SOURCE_ROOT
#
# Under pipefail no pipeline here may end early (head would kill its writer with SIGPIPE now and
# then): grep -m and awk's exit stop at their reader's end. Any failing command is named on
# standard error with its line, and a failed comparison prints both sides.
set -Eeuo pipefail
export LC_ALL=C
kazane=$1 verdo=$2 data=$3 root=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND (status $?)" >&2' ERR
cd "$work"

# A list of short problems, two of them by relative names, and the positions of a .sfen list
# with their first moves from problems.tsv as USI answers.
mkdir rel
cp "$data/corpus/nshogi_mate01/0001.mal" rel/a.mal
cp "$data/corpus/ya5m_mate03/0002.mal" rel/b.mal
{
    echo "# short problems"
    echo rel/a.mal
    for set in nshogi_mate01 ya5m_mate03 ya5m_mate05; do ls "$data/corpus/$set/"00[01]*.mal; done
    echo
    echo rel/b.mal
} > problems.lst
cat "$data"/corpus/{nshogi_mate01,ya5m_mate03,ya5m_mate05}/answers.txt > answers.txt
first() { awk -F'\t' -v name="$1" '$1 == name { print $2; exit }' answers.txt; }
printf 'a.mal\t%s\nb.mal\t%s\n' "$(first 0001.mal)" "$(first 0002.mal)" >> answers.txt
grep -m 24 -P '^(nshogi_mate01|ya5m_mate03|ya5m_mate05)\t' "$data/corpus/problems.tsv" > p.tsv
cut -f3 p.tsv > p.sfen
printf '# a comment and a bad line\n\nnot a position\n' >> p.sfen
awk -F'\t' '{split($5, m, " "); print "p.sfen:" NR "\t" m[1]}' p.tsv > sfen-answers.txt

mask() { awk -F'\t' 'BEGIN { OFS = "\t" } { $3 = "#"; $6 = "#"; print }' "$1"; }
# fail MESSAGE [FILE...]: the message, then each file that shows what was compared.
fail() {
    echo "FAIL: $1" >&2
    shift
    for f in "$@"; do echo "--- $f" >&2; cat "$f" >&2 || true; done
    exit 1
}
same() {  # one-run log, sharded log
    [ -s "$1" ] || fail "$1 is empty" "$1"
    cmp -s <(mask "$1") <(mask "$2") ||
        { diff <(mask "$1") <(mask "$2") >&2 || true; fail "$2 differs from $1 (diff above, times masked)" "$1" "$2"; }
}

"$kazane" -L2 -o one.log @problems.lst > one.out || fail "kazane on problems.lst" one.out
"$kazane" -L2 -o sfen-one.log p.sfen > sfen-one.out 2> sfen-one.err ||
    fail "kazane on p.sfen" sfen-one.err

# Slurm: split, four array tasks, merge.
export KAZANE=$kazane VERDO=$verdo
for list in problems.lst p.sfen; do
    rm -rf shards
    "$root/bench/shard_slurm.sh" split "$list" 4 > /dev/null
    for task in 0 1 2 3; do
        SLURM_ARRAY_TASK_ID=$task "$root/bench/shard_slurm.sh" run -L2 2> task.err ||
            fail "Slurm task $task of $list" task.err
    done
    answers=answers.txt one=one.log
    [ "$list" = p.sfen ] && answers=sfen-answers.txt one=sfen-one.log
    "$root/bench/shard_slurm.sh" merge "$answers" "slurm-$list.log" > "slurm-$list.score"
    same "$one" "slurm-$list.log"
done
grep -q "knps" slurm-p.sfen.score || fail "verdo scored nothing" slurm-p.sfen.score

command -v parallel > /dev/null || { echo "GNU parallel is not installed: skipped"; exit 77; }
SHARDS=3 JOBS=2 "$root/bench/shard_run.sh" problems.lst answers.txt merged.log -L2 > merged.score
same one.log merged.log
SHARDS=5 JOBS=2 "$root/bench/shard_run.sh" p.sfen sfen-answers.txt sfen-merged.log -L2 -j 2 \
    > sfen-merged.score 2> sfen-merged.err || fail "sharded .sfen run" sfen-merged.err
same sfen-one.log sfen-merged.log
# verdo marks a correct line with ○, 0x81 0x9B in Shift_JIS.
grep -q $'\t\x81\x9b\t' sfen-merged.score || fail "no USI answer was matched" sfen-merged.score
left=$(ls -A | grep '^\.shards' || true)
[ -z "$left" ] || fail "shard folder left behind: $left"
echo "sharded runs match the single run"
