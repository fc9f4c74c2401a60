#!/bin/sh
# Builds the libFuzzer targets (build-fuzz/, clang) and runs each for the given number of
# seconds (default 30) from its corpus in tests/fuzz/<target>/corpus. New inputs found go to a
# scratch directory, not into the repository. Fails, naming the target and keeping the input
# that made it fail, at the first finding.
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-30}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
build=build-fuzz
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDT_FUZZ=ON -DDT_TESTS=ON \
  -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" --target fuzzers -j "$jobs"
work=$(mktemp -d /tmp/dt-fuzz-run-XXXXXX)
export TMPDIR="$work"  # the targets' scratch drives go there too
status=0
# The targets as tests/fuzz/CMakeLists.txt lists them.
for target in $(cat "$build/fuzz/targets"); do
  mkdir -p "$work/$target/new" "$work/$target/found"
  echo "== $target: $seconds s"
  if ! "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$work/$target/found/" -print_final_stats=1 \
    "$work/$target/new" "$PWD/tests/fuzz/$target/corpus" >"$work/$target/log" 2>&1; then
    tail -n 60 "$work/$target/log"
    echo "== $target: FINDING, input kept in $work/$target/found/"
    status=1
    break
  fi
  grep -E '^(stat::number_of_executed_units|Done|#[0-9]+.*DONE)' "$work/$target/log" || true
done
[ "$status" -ne 0 ] || rm -rf "$work"
exit "$status"
