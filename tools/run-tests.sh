#!/bin/sh
# Runs every test through CTest and shows what a person needs in an 80-column terminal: each
# test that fails, with its output, and the summary. The passing tests' lines (one per test,
# with names too long for the width) are left out; the full list is in
# <build>/Testing/Temporary/LastTest.log.
#
#   sh tools/run-tests.sh BUILD_DIR JOBS
set -u
build=${1:-build}
jobs=${2:-2}
status_file=$(mktemp)
trap 'rm -f "$status_file"' EXIT
{
  (cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 120 2>&1)
  echo $? >"$status_file"
} | awk '
  /^Test project / { next }
  /^ *Start +[0-9]+: / { next }
  /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: .* +Passed +[0-9.]+ sec$/ { passed++; next }
  { print }
'
exit "$(cat "$status_file")"
