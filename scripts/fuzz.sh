#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ (or $FUZZ_BUILD_DIR) and runs each
# for $FUZZ_SECONDS (default 60) from its seeds kept in fuzz/corpus (archive_* for the report
# archive target, the other files for the SQL targets). A target that fails
# leaves its input in build-fuzz/findings/: copy it into fuzz/regressions/ once fixed, where
# the regular test suite (tests_fuzz_replay) replays it on every build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh fuzz
build=${FUZZ_BUILD_DIR:-build-fuzz}
seconds=${FUZZ_SECONDS:-60}
# One entry per target; add new targets here.
targets=(translator run archive numedit settings)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DCMAKE_CXX_COMPILER=clang++   -DVORNE_FUZZ=ON -DVORNE_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "${JOBS:-2}" --target "${targets[@]/#/fuzz_}"
export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0
mkdir -p "$build/findings"
status=0
for target in "${targets[@]}"; do
  # New inputs go to a scratch folder that starts with the target's seeds; the kept corpus is
  # only read.
  scratch=$(mktemp -d)
  if [ "$target" = archive ]; then
    cp fuzz/corpus/archive_* "$scratch"/
  else
    find fuzz/corpus -maxdepth 1 -type f ! -name 'archive_*' -exec cp {} "$scratch"/ \;
  fi
  log="$build/findings/$target.log"
  echo "== fuzz_$target for ${seconds}s"
  set +e
  "$build/bin/fuzz_$target" -max_total_time="$seconds" -max_len=8192 -timeout=30 -print_final_stats=1 \
    -artifact_prefix="$build/findings/$target-" "$scratch" >"$log" 2>&1
  rc=$?
  set -e
  grep -E '^stat::number_of_executed_units|^SUMMARY|^fuzz finding|Test unit written' "$log" || true
  if [ $rc -ne 0 ]; then
    tail -n 60 "$log" >&2
    echo "fuzz_$target failed (status $rc); the input is in $build/findings/" >&2
    status=1
  fi
  rm -rf "$scratch"
done
exit $status
