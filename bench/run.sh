#!/bin/sh
# Runs every benchmark figure of a release build and writes the table to bench/RESULTS.md:
#   sh bench/run.sh <build directory>
# The scratch files go to $BENCH_TMPDIR (default: $TMPDIR, else /tmp); the table names the file
# system they lie on.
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
exec "$build/bench/bench" "$build/bin" "$build/package" "$build/bench/peers" \
  "$root/bench/RESULTS.md" "$root/bench/NOTES.md"
