#!/bin/bash
# A batch split into shards and run with GNU parallel, on this machine or on the ssh hosts
# parallel is given; the shard logs are merged in input order and scored with one verdo run.
# The merged log is the one a single kazane run over LIST writes, times aside.
#
# Usage: bench/shard_run.sh LIST ANSWERS LOG [kazane options...]
#   LIST     a list file (one problem file per line, as for kazane @LIST) or a .sfen file
#   ANSWERS  verdo's answer file
#   LOG      the merged result log to write; it must not exist
#   Options (e.g. -s 10, -L 4, -D2, -j 8) go to every kazane run.
# Variables:
#   SHARDS    shards to split LIST into (default: 4 per processor here)
#   JOBS      shards run at once on each host (parallel --jobs; default: one per processor;
#             with -j N among the options, the processors divided by N)
#   SSHLOGIN  hosts for parallel --sshlogin, e.g. "8/alpha,8/beta,:" (":" is this machine);
#             default: this machine only. The hosts must see this folder, the programs and
#             the problem files under the same paths (a shared file system).
#   KAZANE, VERDO  the programs (default: build/driver/kazane and build/checker/verdo beside
#             this script's folder)
#   KEEP      a folder to keep the shards, their logs and console output in (default: a
#             temporary folder under the current one, removed after a good run)
#
# Prints verdo's report (Shift_JIS) on standard output; exits non-zero when a shard failed.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/bench/shard_lib.sh"
KAZANE=${KAZANE:-$here/build/driver/kazane}
VERDO=${VERDO:-$here/build/checker/verdo}

if [ $# -lt 3 ]; then
    sed -n '2,23p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
fi
list=$1 answers=$2 log=$3
shift 3
command -v parallel > /dev/null || { echo "shard_run: GNU parallel is not installed" >&2; exit 2; }
case $KAZANE in /*) ;; *) KAZANE=$PWD/$KAZANE ;; esac
case $VERDO in /*) ;; *) VERDO=$PWD/$VERDO ;; esac
for program in "$KAZANE" "$VERDO"; do
    [ -x "$program" ] || { echo "shard_run: $program is not an executable (set KAZANE / VERDO)" >&2; exit 2; }
done
[ ! -e "$log" ] || { echo "shard_run: $log exists" >&2; exit 2; }

# The shards live under the current folder, which remote hosts see too.
if [ -n "${KEEP:-}" ]; then
    work=$(mkdir -p "$KEEP" && cd "$KEEP" && pwd)
else
    work=$(mktemp -d "$PWD/.shards.XXXXXX")
fi
shard_split "$list" "${SHARDS:-$(( $(nproc) * 4 ))}" "$work"

hosts=()
[ -n "${SSHLOGIN:-}" ] && hosts=(--sshlogin "$SSHLOGIN" --workdir "$PWD")
jobs=()
[ -n "${JOBS:-}" ] && jobs=(--jobs "$JOBS")
# -q: every word reaches the job as it is, through ssh too. A failed shard stops the others.
if ! shard_files "$work" | parallel --will-cite -q --halt now,fail=1 "${hosts[@]}" "${jobs[@]}" \
        env PIN=1 "$here/bench/shard_job.sh" "$KAZANE" {} "$@"; then
    echo "shard_run: a shard failed; its console output is kept in $work" >&2
    exit 1
fi
shard_merge "$work" "$log"
"$VERDO" "$answers" "$log"
[ -n "${KEEP:-}" ] || rm -rf "$work"
