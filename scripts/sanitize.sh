#!/usr/bin/env bash
# The sanitizer pass: builds the test programs that need no window, and every fuzz target, with
# clang's AddressSanitizer and UndefinedBehaviorSanitizer, runs the tests, then runs each fuzz target
# for a short time (on its seeds, its cases found before and the corpus kept from earlier passes).
# Any sanitizer report fails the pass. The build tree lives outside the repository, in
# QUILLMERE_SANITIZE_DIR (default ~/.cache/quillmere-sanitize), so later passes only rebuild what
# changed.
#   sanitize.sh [seconds per fuzz target, default 20]
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-20}
build=${QUILLMERE_SANITIZE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/quillmere-sanitize}
jobs=$(nproc 2>/dev/null || echo 2)

say() { printf 'sanitize: %s\n' "$*" >&2; }

# The test programs that need no window (those that start the program itself are left out), the
# longest first so that they overlap the rest.
tests="core/core_tests session/run_ahead_tests session/session_tests app/app_play_tests base/base_tests rom/rom_tests
       storage/storage_tests standin/standin_tests input/input_tests ui/ui_tests ui/ui_menu_tests ui/ui_save_pages_tests
       app/present_tests app/app_rules_tests net/net_tests update/update_tests update/update_page_tests
       achievements/achievements_tests platform/platform_tests stack/stack_tests"
fuzz_targets="snapshot_fuzz state_file_fuzz battery_save_fuzz settings_fuzz release_fuzz checksums_fuzz signature_fuzz
              achievements_fuzz"

bash "$top/scripts/bootstrap.sh"
# Without it LeakSanitizer reports no function names, and the suppressions of
# scripts/lsan-suppressions.txt, which match them, suppress nothing.
command -v llvm-symbolizer >/dev/null ||
  { say "llvm-symbolizer (the Debian package llvm, in scripts/debian-packages.txt) is missing"; exit 1; }

# One pass at a time per tree; a tree made from another checkout is started afresh.
mkdir -p "$(dirname "$build")"
exec 9>"$build.lock"
flock 9
if [ -f "$build/CMakeCache.txt" ] && ! grep -qxF "CMAKE_HOME_DIRECTORY:INTERNAL=$top" "$build/CMakeCache.txt"; then
  rm -rf "$build"
fi
# The corpus grown by earlier passes sits beside the tree and outlives it.
corpus=$build-corpus
start=$SECONDS
# The C sources are rcheevos' (and a test helper): undefined behaviour in a library we do not write
# is not ours to fix, so C gets AddressSanitizer alone.
common="-O1 -gline-tables-only -fno-omit-frame-pointer -fsanitize=fuzzer-no-link"
# ccache, when there, lets a fresh clone (whose tree starts afresh) reuse the objects of the last pass.
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$top} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Sanitize "${launcher[@]}" \
  -DQUILLMERE_FUZZ=ON -DQUILLMERE_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$common -fsanitize=address,undefined -fno-sanitize-recover=all" \
  -DCMAKE_C_FLAGS="$common -fsanitize=address" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null

# Sanitizers stop at the first report and fail the program. scripts/lsan-suppressions.txt names the
# leaks of third-party libraries.
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:check_initialization_order=1:strict_init_order=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$top/scripts/lsan-suppressions.txt:print_suppressions=0

targets=""
for t in $tests; do targets+=" ${t##*/}"; done
cmake --build "$build" -j "$jobs" --target $targets $fuzz_targets >"$build/build.log" 2>&1 ||
  { tail -n 60 "$build/build.log"; say "the sanitizer build failed"; exit 1; }
say "built in $((SECONDS - start)) s"

# Each program runs whole, in its own folder like under CTest, as many at a time as there are cores.
logs="$build/logs"
rm -rf "$logs" "$build/test-tmp"
mkdir -p "$logs" "$build/test-tmp"
# SDL unloads the EGL and Mesa libraries it opened at quit, and what they keep for the whole
# process would then count as leaked; preloaded, they stay, and their memory stays reachable. Mesa's
# software driver is one of them: libEGL_mesa opens it and closes it again at eglTerminate.
preload=libEGL.so.1
for driver in /usr/lib/*/dri/swrast_dri.so; do if [ -e "$driver" ]; then preload+=" $driver"; fi; done
run_tests() {
  local exe=$build/tests/$1 log=$logs/${1##*/}.log began=$SECONDS
  if (cd "$(dirname "$exe")" && LD_PRELOAD=$preload SDL_VIDEO_DRIVER=offscreen TMPDIR=$build/test-tmp \
      "$exe" --gtest_brief=1) >"$log" 2>&1
  then say "passed ${1##*/} in $((SECONDS - began)) s"
  else cat "$log"; say "FAILED ${1##*/} (log: $log)"; return 1
  fi
}
run_fuzz() {
  local log=$logs/$1.log asan=$ASAN_OPTIONS
  # rcheevos is Debian's prebuilt library, without frame pointers: the fast unwinder stops inside
  # it, and a leak's stack would be too short for its suppression to name the function.
  [ "$1" = achievements_fuzz ] && asan+=:fast_unwind_on_malloc=0
  mkdir -p "$corpus/$1" "$build/findings"
  if ASAN_OPTIONS=$asan TMPDIR=$build/test-tmp "$build/tests/fuzz/$1" -seed=1 -max_total_time="$seconds" -timeout=20 \
       -print_final_stats=1 -artifact_prefix="$build/findings/$1-" "$corpus/$1" "$build/tests/fuzz/inputs/$1" >"$log" 2>&1
  then say "fuzzed $1 for $seconds s: $(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$') inputs"
  else tail -n 80 "$log"; say "FAILED $1: the input is in $build/findings (keep it as text:" \
         "scripts/fuzz_inputs.py encode FILE > tests/fuzz/inputs/$1/NAME.txt)"
       return 1
  fi
}
failed=0
step() {
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || failed=1; done
  "$@" &
}
start=$SECONDS
for t in $tests; do step run_tests "$t"; done
for t in $fuzz_targets; do step run_fuzz "$t"; done
while [ "$(jobs -rp | wc -l)" -gt 0 ]; do wait -n || failed=1; done
say "tests and fuzzing took $((SECONDS - start)) s"
[ "$failed" = 0 ] || { say "the sanitizer pass failed"; exit 1; }
