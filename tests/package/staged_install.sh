#!/bin/sh
# make install's layout and the commands it installs: `make install DESTDIR=stage`, typed in a
# scratch directory without PREFIX (the build itself is not made again), must put every file
# below stage/usr/local where the file system hierarchy puts it; then the commands run from
# there (installed_commands.sh, upkeep_commands.sh), and a staged copy with one program removed
# and one no longer executable says so by its exit codes.
#
#   sh tests/package/staged_install.sh CMAKE BUILD_DIR
set -eu
cmake=$1
build=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
top=$(mktemp -d "${TMPDIR:-/tmp}/tally-stage-XXXXXX")
trap 'rm -rf "$top"' EXIT
# Nothing of an outer make (make test) reaches this one: its flags, variables and prefix.
unset PREFIX DESTDIR MAKEFLAGS MFLAGS MAKELEVEL 2>/dev/null || true
(cd "$top" && PATH="$(dirname "$cmake"):$PATH" \
  make --no-print-directory -f "$here/../../Makefile" -o build install BUILD="$build" \
  DESTDIR=stage >"$top/make.log" 2>&1) || {
  cat "$top/make.log" >&2
  echo "FAIL: make install DESTDIR=stage" >&2
  exit 1
}
stage=$top/stage
[ -d "$stage/usr/local" ] || {
  echo "FAIL: make install DESTDIR=stage put nothing in stage/usr/local:" >&2
  (cd "$top" && find stage) >&2
  exit 1
}

expected='bin/punchcfg
bin/tally-install
bin/tallycfg
lib/tally/COMMAND.COM
lib/tally/DEPLOY.EXE
lib/tally/FILE_ID.DIZ
lib/tally/INSTALL.EXE
lib/tally/PUNCH.DOC
lib/tally/PUNCH.EXE
lib/tally/PUNCHCFG.EXE
lib/tally/REGISTER.FRM
lib/tally/TALLY.DOC
lib/tally/TALLY.EXE
lib/tally/TALLYCFG.EXE
share/doc/tally/README.md
share/man/man1/punchcfg.1
share/man/man1/tally-install.1
share/man/man1/tallycfg.1
share/man/man5/punch.cfg.5
share/man/man5/tally.cfg.5'
actual=$(cd "$stage/usr/local" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
if [ "$actual" != "$expected" ]; then
  echo "FAIL: make install laid out:" >&2
  echo "$actual" >&2
  exit 1
fi
for program in bin/tally-install bin/tallycfg bin/punchcfg lib/tally/COMMAND.COM \
  lib/tally/INSTALL.EXE lib/tally/DEPLOY.EXE lib/tally/TALLYCFG.EXE lib/tally/PUNCHCFG.EXE; do
  [ -x "$stage/usr/local/$program" ] || { echo "FAIL: $program is not executable" >&2; exit 1; }
done
sh "$here/installed_commands.sh" "$stage/usr/local/bin"
sh "$here/upkeep_commands.sh" "$stage/usr/local/bin"

# An installation that lacks a program (127) or holds one that cannot be executed (126).
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
rm "$stage/usr/local/lib/tally/INSTALL.EXE"
chmod a-x "$stage/usr/local/lib/tally/TALLYCFG.EXE"
mkdir "$top/bbs"
for case in tally-install:127 tallycfg:126 punchcfg:0; do
  command=${case%%:*}
  want=${case#*:}
  status=0
  (cd "$top/bbs" && printf 'Gold Mine\r' | DOSPAUSE_PERCENT=0 "$stage/usr/local/bin/$command" \
    >"$top/run.log" 2>&1) || status=$?
  [ "$status" -eq "$want" ] || fail "$command ended with $status, not $want: $(cat "$top/run.log")"
done
