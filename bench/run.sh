#!/bin/bash
# kazane's speed suite: prints one table and saves it as bench-results.txt in the current
# folder. Each figure is the median of RUNS runs (default 3).
#
# Usage: bench/run.sh [CORPUS_DIR]
#   CORPUS_DIR holds one folder per problem set (default: the bundled tests/data/corpus).
#   The df-pn set is bench/dfpn-set.lst, names relative to CORPUS_DIR.
# Variables: RUNS, BUILD (default: build beside this script's folder), HARD=1 to add the
#   hard-problem groups: -D6 beside df-pn on the classics (zukou, musou) of at most 25 plies
#   at -s 10 -H 256, on all classics at -s 30 -H 1024 (long: up to half an hour on the full
#   corpus; problems decided, mate or no mate), musou 037, 073 and 030 alone, on ya5m_mate11
#   at -s 10 (also whole runs with the shortest mate and with -F), and on the derived no-mate
#   positions of tests/data/nonmate/derived.sfen at -s 10 (no mate proved, and no mate claimed),
#   and whole runs of the df-pn problems with -D6 and with -D6 -C.
#   Their lengths come from problems.tsv in CORPUS_DIR or beside it.
#
# Compare figures within one run of this script on one machine; shared machines are noisy.
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$here/build}
RUNS=${RUNS:-3}
corpus=$(cd "${1:-$here/tests/data/corpus}" && pwd)
kazane=$BUILD/driver/kazane
perft=$BUILD/bench/kazane_perft
referee=$here/tests/data/referee/mal
out=$PWD/bench-results.txt

for program in "$kazane" "$perft"; do
    [ -x "$program" ] || { echo "missing $program: build first (cmake --build build)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
repeat() { for _ in $(seq "$RUNS"); do "$@"; done | median; }

perft_seconds() {  # file depth: seconds of the deepest perft line
    "$perft" "$1" "$2" | awk -v d="$2" '$1 == "perft(" d ")" {sub("s", "", $4); print $4}'
}
calls_per_second() {  # option file: the first rate the benchmark prints
    (cd "$work" && "$kazane" "$1" "$2") | awk -F' = ' '/^moveGen\/sec/ {print $2; exit}'
}
# A list of corpus problems, copied so that kazane sees short names.
make_list() {  # name: reads corpus-relative paths on stdin, writes $work/name.lst
    : > "$work/$1.lst"
    while read -r problem; do
        [ -n "$problem" ] && echo "$corpus/$problem" >> "$work/$1.lst"
    done
}
solve() {  # list [options]: prints "seconds nodes" summed over the log
    local list=$1
    shift
    rm -f "$work/run.log"
    (cd "$work" && "$kazane" "$@" -o run.log "@$list.lst" > /dev/null)
    awk -F'\t' '{t += $3; n += $5} END {printf "%.6f %d\n", t, n}' "$work/run.log"
}
wall() {  # list [options]: wall seconds of one whole kazane run
    local list=$1
    shift
    rm -f "$work/run.log"
    local start end
    start=$(date +%s.%N)
    (cd "$work" && "$kazane" "$@" -o run.log "@$list.lst" > /dev/null)
    end=$(date +%s.%N)
    echo "$start $end" | awk '{printf "%.3f\n", $2 - $1}'
}

grep -v '^#' "$here/bench/dfpn-set.lst" | make_list dfpn
grep -v '^#' "$here/bench/dfpn-set.lst" | grep -E '^ya5m_mate0[5-9]/' | make_list id
# A thousand short problems (mate length up to 9), the sets repeated as often as needed.
sets="nshogi_mate01 ya5m_mate03 ya5m_mate05 ya5m_mate07 ya5m_mate09 gts yo_jissen"
(for s in $sets; do [ -d "$corpus/$s" ] && (cd "$corpus" && ls "$s"/*.mal); done) > "$work/short.txt"
[ -s "$work/short.txt" ] || { echo "no short problems under $corpus" >&2; exit 1; }
while [ "$(wc -l < "$work/short.txt")" -lt 1000 ]; do cat "$work/short.txt" "$work/short.txt" > "$work/twice.txt"; mv "$work/twice.txt" "$work/short.txt"; done
head -1000 "$work/short.txt" | make_list short
some_problem=$(head -1 "$work/dfpn.lst")

# One run over a group: "solved/problems in seconds (on the solved)", from the log.
group() {  # list [options]
    local list=$1
    shift
    rm -f "$work/run.log"
    (cd "$work" && "$kazane" "$@" -o run.log "@$list.lst" > /dev/null 2>&1)
    # Answers other than 不詰み and 不明 (Shift_JIS) are mates.
    LC_ALL=C awk -F'\t' -v nomate="$(printf '\225\163\213\154')" -v unknown="$(printf '\225\163\226\276')" \
        '{n++; a = substr($2, 1, 4); if (a != nomate && a != unknown) {s++; t += $3}}
        END {printf "%d/%d solved, %.1f s on the solved", s, n, t}' "$work/run.log"
}
# One run over a .sfen file or a list: "M mates, N no mate, U undecided, T s on the decided".
decided() {  # input (a .sfen path, or @list) [options]
    local input=$1
    shift
    rm -f "$work/run.log"
    (cd "$work" && "$kazane" "$@" -o run.log "$input" > /dev/null 2>&1) || true
    LC_ALL=C awk -F'\t' -v nomate="$(printf '\225\163\213\154')" -v unknown="$(printf '\225\163\226\276')" \
        '{a = substr($2, 1, 4); if (a == unknown) u++; else {if (a == nomate) f++; else m++; t += $3}}
        END {printf "%d mates, %d no mate, %d undecided, %.1f s on the decided", m, f, u, t}' "$work/run.log"
}
tsv=$corpus/problems.tsv
[ -f "$tsv" ] || tsv=$corpus/../problems.tsv
if [ "${HARD:-0}" = 1 ] && [ -f "$tsv" ]; then
    awk -F'\t' '($1 == "zukou" || $1 == "musou") && $4 <= 25 {print $1 "/" $2 ".mal"}' "$tsv" | make_list classic25
    awk -F'\t' '$1 == "zukou" || $1 == "musou" {print $1 "/" $2 ".mal"}' "$tsv" | make_list classics
    (cd "$corpus" && ls ya5m_mate11/*.mal 2> /dev/null) | make_list mate11
fi

stats() {  # list [options]: "seconds nodes knps", each the median over the runs
    local runs
    runs=$(for _ in $(seq "$RUNS"); do solve "$@"; done)
    local seconds nodes
    seconds=$(echo "$runs" | awk '{print $1}' | median)
    nodes=$(echo "$runs" | awk '{print $2}' | median)
    echo "$seconds $nodes" | awk '{printf "%.3f s  %d nodes  %.0f knps", $1, $2, ($1 > 0 ? $2 / $1 / 1000 : 0)}'
}

{
    echo "kazane speed suite, $(date -u '+%Y-%m-%d %H:%M UTC'), median of $RUNS runs"
    echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
    echo "compiler: $(g++ --version | head -1)"
    echo "corpus: $corpus ($(wc -l < "$work/dfpn.lst") df-pn problems)"
    echo
    printf '%-44s %s\n' "measure" "result"
    printf '%-44s %s s\n' "perft(5) initial position, last ply counted" "$(repeat perft_seconds "$referee/initial.mal" 5)"
    printf '%-44s %s s\n' "perft(4) matsuri" "$(repeat perft_seconds "$referee/matsuri.mal" 4)"
    for position in "$referee/initial.mal" "$referee/matsuri.mal" "$some_problem"; do
        name=$(basename "$position")
        printf '%-44s %.0f calls/s\n' "GenMoves on $name" "$(repeat calls_per_second -M0 "$position")"
        printf '%-44s %.0f calls/s\n' "MakeChecks on $name" "$(repeat calls_per_second -M1 "$position")"
    done
    printf '%-44s %s\n' "df-pn, $(wc -l < "$work/dfpn.lst") problems (mate 5-25)" "$(stats dfpn)"
    printf '%-44s %s\n' "-D2, $(wc -l < "$work/id.lst") problems (mate 5-9)" "$(stats id -D2)"
    printf '%-44s %s\n' "-D6, the df-pn problems, -H 256" "$(stats dfpn -D6 -H 256)"
    threads=$(nproc)
    [ "$threads" -gt 4 ] && threads=4
    printf '%-44s %s\n' "-D6 -T $threads, the same" "$(stats dfpn -D6 -T "$threads" -H 256)"
    printf '%-44s %s s wall\n' "batch: 1000 short problems, one kazane run" "$(repeat wall short)"
    printf '%-44s %s s wall\n' "batch: the same with -D6 -F -H 256" "$(repeat wall short -D6 -F -H 256)"
    if [ "${HARD:-0}" = 1 ]; then
        # The log holds the plain first proof; the convention's own search shows in the wall
        # time (a minute or more: it is slow on the longer problems).
        printf '%-44s %s s wall\n' "-D6, the df-pn problems, one kazane run" "$(repeat wall dfpn -D6 -H 256)"
        printf '%-44s %s s wall\n' "-D6 -C (futile interpositions), the same" "$(repeat wall dfpn -D6 -C -H 256)"
    fi
    if [ "${HARD:-0}" = 1 ] && [ -f "$tsv" ]; then
        n=$(wc -l < "$work/classic25.lst")
        printf '%-44s %s\n' "df-pn, $n classics <= 25 plies, -s 10" "$(group classic25 -s 10)"
        printf '%-44s %s\n' "-D6 -F, the same, -s 10 -H 256" "$(group classic25 -D6 -F -s 10 -H 256)"
        n=$(wc -l < "$work/mate11.lst")
        printf '%-44s %s\n' "df-pn, $n of ya5m_mate11, -s 10" "$(group mate11 -s 10)"
        printf '%-44s %s\n' "-D6 -F, the same, -s 10 -H 256" "$(group mate11 -D6 -F -s 10 -H 256)"
        # The cost of the shortest mate: whole runs without it and with it.
        first=$(repeat wall mate11 -D6 -F -s 10 -H 256)
        shortest=$(repeat wall mate11 -D6 -s 10 -H 256)
        printf '%-44s %s s wall\n' "-D6 -F, the same, one kazane run" "$first"
        printf '%-44s %s s wall (%s times -F)\n' "-D6 with the shortest mate, the same" "$shortest" \
            "$(echo "$first $shortest" | awk '{printf "%.1f", $2 / $1}')"
        n=$(wc -l < "$work/classics.lst")
        printf '%-44s %s\n' "df-pn, all $n classics, -s 30" "$(group classics -s 30)"
        printf '%-44s %s\n' "-D6 -F, the same, -s 30 -H 1024" "$(decided "@$work/classics.lst" -D6 -F -s 30 -H 1024)"
        # Classics that spun once: no mate under plain rules in musou 037 and 073, a long mate in 030.
        for problem in musou/037 musou/073 musou/030; do
            [ -f "$corpus/$problem.mal" ] || continue
            printf '%-44s %s\n' "-D6 -F, $problem, -s 60 -H 1024" "$(decided "$corpus/$problem.mal" -D6 -F -s 60 -H 1024)"
        done
    fi
    if [ "${HARD:-0}" = 1 ]; then
        # Corpus problems changed by one piece so that no mate is left (bench/derive_nonmates.py).
        derived=$here/tests/data/nonmate/derived.sfen
        printf '%-44s %s\n' "df-pn, $(grep -c '^sfen' "$derived") derived no-mate positions, -s 10" "$(decided "$derived" -s 10)"
        printf '%-44s %s\n' "-D6 -F, the same, -s 10 -H 256" "$(decided "$derived" -D6 -F -s 10 -H 256)"
    fi
} | tee "$out"
echo "saved to $out" >&2
