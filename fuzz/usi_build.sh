#!/bin/sh
# Builds the kazane-usi position fuzz target into fuzz/out/ and, with "run", fuzzes for
# FUZZ_SECONDS (default 300) starting from the seed positions in fuzz/corpus/usi/.
#   fuzz/usi_build.sh [run]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/fuzz/out"
mkdir -p "$out/usi_corpus"
clang++ -std=c++17 -g -O1 -fno-exceptions -fno-rtti -fno-omit-frame-pointer \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -Wall -Wextra -I"$root" \
    "$root/fuzz/usi_position_fuzz.cpp" "$root/usi/position.cpp" "$root/problem/sfen.cpp" \
    "$root"/board/*.cpp \
    "$root"/base/*.cpp \
    -o "$out/usi_position_fuzz"
echo "built $out/usi_position_fuzz"
if [ "${1:-}" = run ]; then
    cd "$out"
    ./usi_position_fuzz -max_total_time="${FUZZ_SECONDS:-300}" -max_len=1024 \
        -dict="$root/fuzz/usi.dict" -print_final_stats=1 \
        usi_corpus "$root/fuzz/corpus/usi"
fi
