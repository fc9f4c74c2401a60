#!/bin/sh
# Runs every benchmark figure of a release build and writes the table to bench/RESULTS.md:
#   sh bench/run.sh <build directory>
# The scratch files go to $BENCH_TMPDIR (default: $TMPDIR, else /tmp); the table names the file
# system they lie on. BENCH_CPUS (e.g. 0-2) pins the whole run, programs and peers alike, to
# those processors (taskset), so that other work on a shared machine disturbs it less; the
# table's header says which.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build-release}
case $build in
  /*) ;;
  *) build=$root/$build ;;
esac
if [ ! -x "$build/bench/bench" ]; then
  echo "bench: no $build/bench/bench; run make bench." >&2
  exit 1
fi
BENCH_COMMIT=$(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)
export BENCH_COMMIT
pin=
if [ -n "${BENCH_CPUS:-}" ]; then
  pin="taskset -c $BENCH_CPUS"
fi
exec $pin "$build/bench/bench" "$build/bin" "$build/package" "$build/bench/peers" \
  "$root/bench/RESULTS.md" "$root/bench/NOTES.md"
