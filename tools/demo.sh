#!/bin/sh
# Stages a demo machine under ./demo and starts the most complete program there is in it:
# the installer when it is built, else TALLYCFG.
#
#   demo/C            drive C:, with a small BBS (C:\BBS and door directories under
#                     C:\BBS\DOORS) and the built package as C:\TALLYPKG
#   demo/PRINTER.TXT  the printer: whatever is printed is appended to it
#   <build>/bin       drive Z:, where COMMAND.COM lives
#
# The program starts in C:\TALLYPKG, as a sysop starts the installer from the package's
# directory; once it ends, a line says where its work landed on the host.
#
# The machine is staged afresh on every run, so each demo starts from the same state.
# Usage: sh tools/demo.sh [build directory]   (make demo passes build)
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
case $build in
  /*) ;;
  *) build=$root/$build ;;
esac
if [ ! -d "$build/bin" ] || [ ! -d "$build/package" ]; then
  echo "demo: $build/bin or $build/package is missing; run make first." >&2
  exit 1
fi
bin=$(cd "$build/bin" && pwd)
# Checked before anything is staged: the demo's directory is left as it was.
if [ ! -t 0 ] || [ ! -t 1 ]; then
  echo "demo: run this from a terminal; the programs are full-screen and read the keyboard." >&2
  exit 1
fi

demo=$root/demo
rm -rf "$demo"
mkdir -p "$demo/C/BBS/DOORS/GOLD" "$demo/C/BBS/DOORS/SPACE" "$demo/C/BBS/DOORS/TRIVIA" \
  "$demo/C/BBS/BULLETIN"
mkdir -p "$demo/C/TALLYPKG"
for file in "$build/package"/*.EXE "$build/package"/*.DOC "$build/package"/*.DIZ \
  "$build/package"/*.FRM; do
  [ -f "$file" ] && cp "$file" "$demo/C/TALLYPKG/"
done

DOSDRIVE_C=$demo/C
DOSDRIVE_Z=$bin
DOSPRN=$demo/PRINTER.TXT
export DOSDRIVE_C DOSDRIVE_Z DOSPRN
# The interpreter of the demo is the built one, whatever the user's own environment says.
COMSPEC='Z:\COMMAND.COM'
export COMSPEC
# A session started from inside another one would attach to it; the demo is a machine of its own.
unset DOSMACHINE 2>/dev/null || true

cd "$demo/C/TALLYPKG"
if [ -f INSTALL.EXE ]; then
  program=INSTALL.EXE
  echo "Demo: INSTALL starts in C:\\TALLYPKG. Drive C: is $demo/C (doors in C:\\BBS\\DOORS), Z: is $bin."
else
  program=TALLYCFG.EXE
  echo "Demo: INSTALL is not built yet, so TALLYCFG runs in C:\\TALLYPKG (drive C: = demo/C, doors in C:\\BBS\\DOORS\\GOLD, SPACE, TRIVIA)."
fi
if [ ! -f "$bin/COMMAND.COM" ]; then
  echo "demo: note: $bin/COMMAND.COM is not built; commands that the program runs will fail."
fi
sleep 2
status=0
"./$program" || status=$?
# The program's own exit code (1 after Esc on the note screen, 255 after Ctrl-Break) is told,
# not passed on: the demo itself went as it should, and make would call it an error.
echo "Demo: $program ended with exit code $status."
echo "Drive C: is $demo/C; the printer is $demo/PRINTER.TXT."
