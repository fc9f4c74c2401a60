#!/bin/sh
# Runs every benchmark of a build, each printing our figures beside a peer's:
#   sh bench/run.sh <build directory>
# The render benchmark counts the bytes our renderer and ncurses write for the same screens.
set -u
build=${1:-build}
status=0
found=0
for bin in "$build"/bench/*; do
  [ -f "$bin" ] && [ -x "$bin" ] || continue
  found=1
  echo "== $(basename "$bin")"
  "$bin" || status=1
  echo
done
if [ "$found" -eq 0 ]; then
  echo "No benchmarks in $build/bench; build first (make)." >&2
  exit 1
fi
echo "== copy: COMMAND.COM /C COPY beside cp, /C MD beside sh -c mkdir"
sh bench/copy/copy_bench.sh "$build" || status=1
exit $status
