#!/bin/sh
# Builds the verdo fuzz target (libFuzzer, AddressSanitizer, UBSan) into fuzz/out/verdo/.
# With a number of seconds as argument it also runs it on the kept seeds, new inputs going to
# fuzz/out/verdo/corpus/ and crashes to fuzz/out/verdo/.
# The message texts are Shift_JIS literals that only GCC encodes: messages.cpp is compiled by
# g++ (data only, nothing to instrument), the parsing code by clang++ with instrumentation.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
out=$here/out/verdo
mkdir -p "$out/corpus"
CXX_CLANG=${CXX_CLANG:-clang++}
CXX_GCC=${CXX_GCC:-g++}

"$CXX_GCC" -std=c++17 -O1 -finput-charset=UTF-8 -fexec-charset=SHIFT_JIS -c \
    "$root/checker/messages.cpp" -o "$out/messages.o"
"$CXX_CLANG" -std=c++17 -O1 -g -fno-omit-frame-pointer \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$root/checker" -I"$here" \
    "$root/checker/answers.cpp" "$root/checker/line.cpp" "$root/checker/log_check.cpp" \
    "$here/verdo_fuzz.cpp" "$out/messages.o" -o "$out/verdo_fuzz"
echo "built $out/verdo_fuzz"

if [ $# -ge 1 ]; then
    cd "$out"
    ./verdo_fuzz -max_total_time="$1" -max_len=4096 -close_fd_mask=3 \
        -dict="$here/verdo_fuzz.dict" -artifact_prefix="$out/" \
        "$out/corpus" "$here/corpus/verdo_fuzz"
fi
