#!/bin/bash
# The sharded batch of bench/shard_run.sh as a Slurm job array: one array task per shard, each
# a kazane -j run over the processors Slurm gives it, then one merge and one verdo run.
#
#   n=16
#   bench/shard_slurm.sh split problems.lst $n
#   job=$(sbatch --parsable --array=0-$((n - 1)) bench/shard_slurm.sh run -s 10)
#   sbatch --dependency=afterok:$job bench/shard_slurm.sh merge answers.txt merged.log
#
# Steps:
#   split LIST COUNT          writes the shards of LIST (a list file or a .sfen file)
#   run [kazane options...]   one array task: solves shard number SLURM_ARRAY_TASK_ID
#   merge ANSWERS LOG         merges the shard logs in input order into LOG and scores it
# Variables: SHARD_DIR (default: ./shards, on a file system every node sees), KAZANE, VERDO.
#SBATCH --job-name=kazane-shard
#SBATCH --cpus-per-task=8
#SBATCH --output=shards/slurm-%A_%a.out
set -euo pipefail

# Under sbatch the script runs from a copy in Slurm's spool folder; the submit folder is where
# the project was.
here=$(cd "${SLURM_SUBMIT_DIR:-$(dirname "$0")/..}" && pwd)
[ -f "$here/bench/shard_lib.sh" ] || here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/bench/shard_lib.sh"
KAZANE=${KAZANE:-$here/build/driver/kazane}
VERDO=${VERDO:-$here/build/checker/verdo}
dir=${SHARD_DIR:-shards}

step=${1:-}
[ $# -gt 0 ] && shift
case $step in
    split)
        [ $# -eq 2 ] || { echo "usage: $0 split LIST COUNT" >&2; exit 2; }
        shard_split "$1" "$2" "$(mkdir -p "$dir" && cd "$dir" && pwd)"
        echo "$(shard_files "$dir" | wc -l) shards in $dir: sbatch --array=0-$(($(shard_files "$dir" | wc -l) - 1)) $0 run [options]" ;;
    run)
        task=${SLURM_ARRAY_TASK_ID:?run is one task of a job array (sbatch --array)}
        shard=$(shard_files "$dir" | sed -n "$((task + 1))p")
        [ -n "$shard" ] || { echo "no shard $task in $dir" >&2; exit 2; }
        # Slurm confines the task to its processors; kazane spreads its workers over them.
        cpus=${SLURM_CPUS_PER_TASK:-1}
        workers=()
        [ "$cpus" -gt 1 ] && workers=(-j "$cpus")
        "$here/bench/shard_job.sh" "$KAZANE" "$shard" "${workers[@]}" "$@" ;;
    merge)
        [ $# -eq 2 ] || { echo "usage: $0 merge ANSWERS LOG" >&2; exit 2; }
        shard_merge "$dir" "$2"
        "$VERDO" "$1" "$2" ;;
    *)
        sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//' >&2
        exit 2 ;;
esac
