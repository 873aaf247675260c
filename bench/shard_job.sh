#!/bin/bash
# Runs kazane on one shard written by shard_split: SHARD.log is its result log, SHARD.out its
# console text, and SHARD.done marks that it finished.
#
# Usage: bench/shard_job.sh KAZANE SHARD [kazane options...]
# Variables: PIN=1 pins the run to processors of this host that no other shard job holds, one
# or as many as its -j asks for (kazane pins a batch to the first processor it may use, so
# shards started side by side without it would all share one). When too few are free the
# shard runs unpinned.
set -u
kazane=$1 shard=$2
shift 2
rm -f "$shard.log" "$shard.done"
case $shard in *.sfen) problems=$shard ;; *) problems=@$shard ;; esac

# The processors this process may use, one number per line.
allowed_cpus() {
    awk '/^Cpus_allowed_list/ {
        n = split($2, ranges, ",")
        for (i = 1; i <= n; i++) {
            if (split(ranges[i], ends, "-") == 1) ends[2] = ends[1]
            for (c = ends[1]; c <= ends[2]; c++) print c
        }
    }' /proc/self/status
}

# kazane's own workers (-j N) need N processors.
want=1 previous=
for option in "$@"; do
    case $previous in -j) want=$option ;; esac
    case $option in -j?*) want=${option#-j} ;; esac
    previous=$option
done

# Locks on one file per processor, held by this shell (and so by kazane) while the shard runs.
cpus=()
if [ "${PIN:-0}" = 1 ] && command -v flock > /dev/null && command -v taskset > /dev/null; then
    for cpu in $(allowed_cpus); do
        [ "${#cpus[@]}" -lt "$want" ] || break
        exec {fd}> "${TMPDIR:-/tmp}/kazane-shard-$(id -u)-cpu$cpu.lock"
        if flock -n "$fd"; then cpus+=("$cpu"); else exec {fd}>&-; fi
    done
fi
pin=()
[ "${#cpus[@]}" -eq "$want" ] && pin=(taskset -c "$(IFS=,; echo "${cpus[*]}")")
"${pin[@]}" "$kazane" "$@" -o "$shard.log" "$problems" > "$shard.out"
status=$?
[ "$status" -eq 0 ] && : > "$shard.done"
exit "$status"
