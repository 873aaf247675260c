#!/bin/sh
# Builds the problem-reader fuzz target into fuzz/out/ and, with "run",
# fuzzes for FUZZ_SECONDS (default 300) starting from the seed corpus.
#   fuzz/mal_build.sh [run]
# New inputs go to fuzz/out/mal_corpus/; fuzz/corpus/mal/ only holds the seeds
# that the test suite replays.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/fuzz/out"
mkdir -p "$out/mal_corpus"
clang++ -std=c++17 -g -O1 -fno-exceptions -fno-rtti -fno-omit-frame-pointer \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -Wall -Wextra -I"$root" \
    "$root/fuzz/mal_fuzz.cpp" "$root/problem/reader.cpp" "$root/problem/names.cpp" \
    -o "$out/mal_fuzz"
echo "built $out/mal_fuzz"
if [ "${1:-}" = run ]; then
    cd "$out"
    ./mal_fuzz -max_total_time="${FUZZ_SECONDS:-300}" -max_len=4096 \
        -dict="$root/fuzz/mal.dict" -print_final_stats=1 \
        mal_corpus "$root/fuzz/corpus/mal"
fi
