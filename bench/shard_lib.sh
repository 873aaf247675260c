# Shared steps of the sharded runs (bench/shard_run.sh with GNU parallel, bench/shard_slurm.sh
# with a Slurm job array): split a problem list into shards, run one shard, merge the logs.
# Sourced, not run. Everything works byte-wise: logs are Shift_JIS.
export LC_ALL=C

# shard_split LIST COUNT DIR: writes DIR/shard.NNNN.lst (a list file: one problem file per
# line, as kazane @LIST reads it) or DIR/shard.NNNN.sfen (a .sfen list of positions), split at
# line boundaries, and what the merge needs to name every position as one run over LIST would.
shard_split() {
    local list=$1 count=$2 dir=$3 suffix=lst
    case $list in *.sfen) suffix=sfen ;; esac
    [ -f "$list" ] || { echo "shard: no list file $list" >&2; return 2; }
    [ "$count" -ge 1 ] 2>/dev/null || { echo "shard: shard count must be at least 1" >&2; return 2; }
    mkdir -p "$dir"
    if [ -n "$(ls "$dir" 2>/dev/null)" ]; then echo "shard: $dir is not empty" >&2; return 2; fi
    # At least one line per shard, so that no shard is empty.
    local lines
    lines=$(wc -l < "$list")
    [ "$lines" -ge 1 ] || lines=1
    [ "$count" -le "$lines" ] || count=$lines
    split -n "l/$count" -d -a 4 --additional-suffix=".$suffix" "$list" "$dir/shard."
    printf '%s\n' "$list" > "$dir/source"
    # Line offsets of the .sfen shards: a position on line n of a shard is on line
    # offset + n of the list.
    local offset=0 shard
    : > "$dir/offsets"
    for shard in "$dir"/shard.*."$suffix"; do
        printf '%s\t%d\n' "$shard" "$offset" >> "$dir/offsets"
        offset=$((offset + $(wc -l < "$shard")))
    done
}

# The shards of DIR, in order.
shard_files() { cut -f1 "$1/offsets"; }

# shard_merge DIR OUT: the shard logs one after the other into OUT (which must not exist),
# with the positions of .sfen shards renamed to "<list>:<line>" as in one run over the list.
# Fails, writing nothing, unless every shard finished.
shard_merge() {
    local dir=$1 out=$2 shard missing=0
    [ ! -e "$out" ] || { echo "shard: $out exists" >&2; return 1; }
    while read -r shard; do
        [ -f "$shard.done" ] || { echo "shard: $shard did not finish (see $shard.out)" >&2; missing=1; }
    done < <(shard_files "$dir")
    [ "$missing" -eq 0 ] || return 1
    local source
    source=$(cat "$dir/source")
    while IFS=$'\t' read -r shard offset; do
        case $shard in
            *.sfen) awk -F'\t' -v from="$shard:" -v to="$source:" -v offset="$offset" '
                BEGIN { OFS = "\t" }
                index($1, from) == 1 { $1 = to (substr($1, length(from) + 1) + offset) }
                { print }' "$shard.log" ;;
            *) cat "$shard.log" ;;
        esac
    done < "$dir/offsets" > "$out.part"
    mv "$out.part" "$out"
}
