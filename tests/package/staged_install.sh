#!/bin/sh
# make install's layout and the commands it installs: the build installed under a scratch
# DESTDIR with the prefix /usr/local, every file where the file system hierarchy puts it, then
# the commands run from there (installed_commands.sh, upkeep_commands.sh).
#
#   sh tests/package/staged_install.sh CMAKE BUILD_DIR
set -eu
cmake=$1
build=$2
here=$(cd "$(dirname "$0")" && pwd)
stage=$(mktemp -d "${TMPDIR:-/tmp}/tally-stage-XXXXXX")
trap 'rm -rf "$stage"' EXIT
DESTDIR=$stage "$cmake" --install "$build" --prefix /usr/local >/dev/null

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
