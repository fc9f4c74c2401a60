#!/bin/sh
# Stages a demo machine under ./demo and starts the most complete program there is in it:
# the installer when it is built, else TALLYCFG.
#
#   demo/C            drive C:, with a small BBS (C:\BBS and door directories under
#                     C:\BBS\DOORS) and the built package as C:\TALLYPKG
#   <build>/bin       drive Z:, where COMMAND.COM lives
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
# The printer: pages that the installer prints land in a file of the demo, unless DOSPRN says
# otherwise. (Without it a machine with no lp only says "Printer not ready", for an instant,
# before the next screen is drawn over it.)
DOSPRN=${DOSPRN:-$demo/PRINTER.TXT}
export DOSDRIVE_C DOSDRIVE_Z DOSPRN
# A session started from inside another one would attach to it; the demo is a machine of its own.
unset DOSMACHINE 2>/dev/null || true

if [ ! -t 0 ] || [ ! -t 1 ]; then
  echo "demo: run this from a terminal; the programs are full-screen and read the keyboard." >&2
  exit 1
fi

cd "$demo/C/TALLYPKG"
if [ -f INSTALL.EXE ]; then
  program=INSTALL.EXE
  echo "Demo: INSTALL in C:\\TALLYPKG on drive C: = demo/C (doors in C:\\BBS\\DOORS), Z: = $bin."
  echo "      Printed pages go to $DOSPRN."
else
  program=TALLYCFG.EXE
  echo "Demo: INSTALL is not built yet, so TALLYCFG runs in C:\\TALLYPKG (drive C: = demo/C, doors in C:\\BBS\\DOORS\\GOLD, SPACE, TRIVIA)."
fi
if [ ! -f "$bin/COMMAND.COM" ]; then
  echo "demo: note: $bin/COMMAND.COM is not built; commands that the program runs will fail."
fi
sleep 2
exec "./$program"
