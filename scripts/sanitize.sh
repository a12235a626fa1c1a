#!/usr/bin/env bash
# Builds everything with AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer into
# build-asan/ (or $ASAN_BUILD_DIR) and runs the whole test suite there. Any sanitizer report
# fails the test that caused it. Benchmarks are not built.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=${ASAN_BUILD_DIR:-build-asan}
# -O1 and line tables only: the build takes far less time and the reports still name every line.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DVORNE_SANITIZE=ON -DVORNE_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "${JOBS:-2}"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:strict_init_order=1:check_initialization_order=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0
bash scripts/with_postgres.sh ctest --test-dir "$build" --output-on-failure -j 2
