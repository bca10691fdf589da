#!/usr/bin/env bash
# Builds one fuzz target with clang's libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer in a
# build tree of its own and runs it with a fixed seed for at most the given seconds, and at most the
# given number of inputs when that is set (which makes a run repeatable on a busy machine too):
#   fuzz.sh <target> <seconds> [build folder] [inputs]
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
target=$1
seconds=$2
build=${3:-$top/build-fuzz}
runs=${4:--1}
sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=undefined"
if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUILLMERE_FUZZ=ON -DQUILLMERE_BUILD_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="$sanitizers -fsanitize=fuzzer-no-link" -DCMAKE_C_FLAGS="$sanitizers" \
    -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" >/dev/null
fi
cmake --build "$build" --target "$target" -j "$(nproc)" >/dev/null
# Findings land in the build tree; a crash fails the run with libFuzzer's report on standard error.
"$build/tests/fuzz/$target" -seed=1 -runs="$runs" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$build/"
