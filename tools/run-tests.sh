#!/bin/sh
# Runs the tests through CTest and shows what a person needs in an 80-column terminal: a count
# of the tests done so far (on one line that is rewritten, at a terminal; every tenth of the
# way, in a log), each test that fails with its output in full, and the summary. The passing
# tests' own lines are left out; the full list is in <build>/Testing/Temporary/LastTest.log.
# Standard input is /dev/null: no test may touch the terminal that `make test` runs in.
#
#   sh tools/run-tests.sh BUILD_DIR JOBS [CTEST_ARGUMENTS...]
set -u
build=${1:-build}
jobs=${2:-2}
[ $# -ge 2 ] && shift 2 || shift $#
status_file=$(mktemp)
trap 'rm -f "$status_file"' EXIT
if [ -t 1 ]; then at_terminal=1; else at_terminal=0; fi
{
  (cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 120 "$@" </dev/null 2>&1)
  echo $? >"$status_file"
} | awk -v at_terminal="$at_terminal" '
  function clear_count() {
    if (shown) printf "\r\033[K"
    shown = 0
  }
  function show_count() {
    if (at_terminal) {
      printf "\r  %d/%d tests done, %d failed", done, total, failed
      shown = 1
    } else if (int(done * 10 / total) > tenth) {
      tenth = int(done * 10 / total)
      printf "  %d/%d tests done, %d failed\n", done, total, failed
    }
    fflush()
  }
  /^Test project / { next }
  /^ *Start +[0-9]+: / { next }
  /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / {
    split($1, part, "/")
    done = part[1] + 0
    total = part[2] + 0
    if ($0 ~ / +Passed +[0-9.]+ sec$/) { show_count(); next }
    failed++
  }
  { clear_count(); print; fflush() }
  END { clear_count() }
'
exit "$(cat "$status_file")"
