#!/bin/sh
# make demo on a fresh clone: into an empty build directory it builds the programs that the
# demo runs and the package, a line per stage, and no test program, test library or
# benchmark. Standard input is no terminal, so the demo itself refuses to start once the
# build is done, touching nothing in the source tree.
#
#   sh tests/package/demo_build.sh SOURCE_DIR
set -eu
src=$(cd "$1" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/tally-demo-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
build=$work/build
status=0
make -C "$src" --no-print-directory demo BUILD="$build" JOBS=4 </dev/null >"$work/log" 2>&1 ||
  status=$?
grep -q 'demo: run this from a terminal' "$work/log" ||
  fail "make demo ended with $status before the demo: $(tail -n 20 "$work/log")"
[ "$(grep -c '^demo: building ' "$work/log")" -ge 3 ] ||
  fail "make demo showed no line per stage: $(cat "$work/log")"
for file in bin/COMMAND.COM bin/INSTALL.EXE bin/TALLYCFG.EXE bin/PUNCHCFG.EXE bin/TALLY.EXE \
  bin/PUNCH.EXE package/INSTALL.EXE package/TALLY.EXE package/TALLYCFG.EXE package/PUNCH.EXE \
  package/PUNCHCFG.EXE package/TALLY.DOC package/FILE_ID.DIZ package/REGISTER.FRM; do
  [ -f "$build/$file" ] || fail "make demo did not build $file"
done
# Every program built lies in bin/ (CMake's own compiler probes under CMakeFiles aside), and
# nothing at all was compiled for the tests or the benchmarks.
extra=$(cd "$build" && find . -name CMakeFiles -prune -o -type f -perm -u+x -print |
  grep -v -e '^\./bin/' -e '^\./package/' || true)
[ -z "$extra" ] || fail "make demo built programs beyond the demo's: $extra"
compiled=$(cd "$build" && find tests bench -name '*.o' -o -name '*.a' 2>/dev/null || true)
[ -z "$compiled" ] || fail "make demo compiled for the tests or the benchmarks: $compiled"
echo "make demo: built the demo's programs alone"
