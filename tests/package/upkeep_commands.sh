#!/bin/sh
# An installation's later life, with the installed commands from BIN_DIR (PREFIX/bin of an
# installation): a door added with tally-install --doors, then the installation undone with
# tally-install --remove, answered no, not at all, and yes, with the sysop's own files in the
# installation directory and in a door and a door's PUNCH.EXE replaced by another program.
# Files are checked byte for byte.
#
#   sh tests/package/upkeep_commands.sh BIN_DIR
set -eu
bin=$(cd "$1" && pwd)
lib=$(cd "$bin/../lib/tally" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/tally-upkeep-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
unset DOSDRIVE_C DOSDRIVE_D DOSDRIVE_Z DOSPRN DOSMACHINE COMSPEC 2>/dev/null || true
export LANG=C.UTF-8 LC_ALL=C.UTF-8 DOSPAUSE_PERCENT=0

# An unattended installation into BBS-DIR ($1), directory answer $2 (empty: the default), one
# door, Gold Mine in C:\DOORS\GOLD.
install_into() {
  printf '\r\r%s\r%s\r%s\r%s\r%s\r%s\rY%s\rNN%s\r%s\r%s\r%s\r%s\r' "$2" \
    'Ann Sysop' '12 Modem Lane' 'Baudville' 'OR' '97001' 'A friend' '' '' 1 'Gold Mine' \
    'C:\DOORS\GOLD' | "$bin/tally-install" "$1" >"$work/install.log" 2>&1 ||
    fail "tally-install $1: $(tail -n 20 "$work/install.log")"
}
# Every file and directory below $1 with a checksum of each file.
snapshot() {
  (cd "$1" && find . | LC_ALL=C sort | while read -r path; do
    if [ -f "$path" ]; then echo "$path $(cksum <"$path")"; else echo "$path"; fi
  done)
}

# Wrong usage, before anything is looked at.
for args in '--doors --remove' '--dir=C:\TALLY' '--doors --dir=C:' '--remove --dir' '--doors a b'; do
  status=0
  # shellcheck disable=SC2086
  "$bin/tally-install" $args </dev/null >"$work/usage.log" 2>&1 || status=$?
  [ "$status" -eq 125 ] || fail "tally-install $args ended with $status, not 125"
done

bbs=$work/bbs
mkdir -p "$bbs/DOORS/GOLD" "$bbs/DOORS/SPACE"
install_into "$bbs" STATS
cp "$bbs/STATS/REGISTER.FRM" "$work/register.frm"

# --doors: TALLYCFG again in the installation (given as --dir, in lower case), now with a
# second door; the new door gets its three files, exactly as from INSTALL.
status=0
printf '%s\r%s\r2\r%s\r%s\r%s\r%s\r' '' 'C:\BULL.ASC' 'Gold Mine' 'C:\DOORS\GOLD' \
  'Space Trader' 'C:\DOORS\SPACE' |
  "$bin/tally-install" --doors --dir='c:\stats' "$bbs" >"$work/doors.log" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "tally-install --doors ended with $status: $(tail -n 20 "$work/doors.log")"
grep -q 'Copying PUNCHCFG.EXE to: C:\\DOORS\\SPACE' "$work/doors.log" ||
  fail "--doors did not report the new door: $(tail -n 20 "$work/doors.log")"
printf 'Space Trader\r\n0' | cmp - "$bbs/DOORS/SPACE/PUNCH.CFG" || fail "--doors: the new door's PUNCH.CFG"
printf 'Gold Mine\r\n0' | cmp - "$bbs/DOORS/GOLD/PUNCH.CFG" || fail "--doors: the first door's PUNCH.CFG"
for file in PUNCH.EXE PUNCHCFG.EXE; do
  cmp "$lib/$file" "$bbs/DOORS/SPACE/$file" || fail "--doors: $file not in the new door"
done
tail -n +2 "$bbs/STATS/TALLY.CFG" >"$work/cfg-tail"
printf '\r\nC:\\BULL.ASC\r\n2\r\nGold Mine\r\nC:\\DOORS\\GOLD\r\nSpace Trader\r\nC:\\DOORS\\SPACE\r\n' |
  cmp - "$work/cfg-tail" || fail "--doors: TALLY.CFG does not list both doors"
cmp "$work/register.frm" "$bbs/STATS/REGISTER.FRM" || fail "--doors changed REGISTER.FRM"
for file in TALLY.EXE TALLYCFG.EXE PUNCH.EXE PUNCHCFG.EXE TALLY.DOC FILE_ID.DIZ INSTALL.EXE; do
  cmp "$lib/$file" "$bbs/STATS/$file" || fail "--doors changed $file"
done
[ ! -e "$bbs/STATS/PUNCH.CFG" ] || fail "--doors left its PUNCH.CFG in the installation"
# A directory that holds no installation is refused before TALLYCFG starts.
status=0
"$bin/tally-install" --doors "$bbs" </dev/null >"$work/doors.log" 2>&1 || status=$?
[ "$status" -eq 1 ] && grep -q 'C:\\TALLY: no such directory' "$work/doors.log" ||
  fail "--doors without an installation ended with $status: $(cat "$work/doors.log")"

# The sysop's own files, beside the package's, and another program as a door's PUNCH.EXE.
echo 'my notes' >"$bbs/STATS/NOTES.TXT"
echo 'the door' >"$bbs/DOORS/GOLD/GOLD.EXE"
printf 'another logger' >"$bbs/DOORS/SPACE/PUNCH.EXE"

# --remove lists, then asks: N, or the end of the input, removes nothing, exit 1.
snapshot "$bbs" >"$work/before"
for answer in 'N' 'n' ''; do
  status=0
  if [ -n "$answer" ]; then
    echo "$answer" | "$bin/tally-install" --remove --dir='C:\STATS' "$bbs" >"$work/remove.log" 2>&1 || status=$?
  else
    "$bin/tally-install" --remove --dir='C:\STATS' "$bbs" </dev/null >"$work/remove.log" 2>&1 || status=$?
  fi
  [ "$status" -eq 1 ] || fail "--remove answered '$answer' ended with $status: $(cat "$work/remove.log")"
  snapshot "$bbs" | cmp -s - "$work/before" || fail "--remove answered '$answer' removed something"
  grep -qF "$bbs/DOORS/GOLD/PUNCHCFG.EXE" "$work/remove.log" ||
    fail "--remove did not list the door's files: $(cat "$work/remove.log")"
done
grep -qF "$bbs/DOORS/SPACE/PUNCH.EXE (not the package's PUNCH.EXE)" "$work/remove.log" ||
  fail "--remove did not name the replaced PUNCH.EXE: $(cat "$work/remove.log")"

# y removes the package's files alone: the sysop's files, the other PUNCH.EXE and every
# directory with something left in it stay.
status=0
echo y | "$bin/tally-install" --remove --dir='C:\STATS' "$bbs" >"$work/remove.log" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "--remove answered y ended with $status: $(cat "$work/remove.log")"
left=$(cd "$bbs" && find . | LC_ALL=C sort | tr '\n' ' ')
[ "$left" = ". ./DOORS ./DOORS/GOLD ./DOORS/GOLD/GOLD.EXE ./DOORS/SPACE ./DOORS/SPACE/PUNCH.EXE ./STATS ./STATS/NOTES.TXT " ] ||
  fail "--remove left: $left"
printf 'another logger' | cmp - "$bbs/DOORS/SPACE/PUNCH.EXE" || fail "--remove changed the other PUNCH.EXE"

# An installation with nothing of the sysop's in it goes whole, the directory included; the
# door directory stays.
bbs2=$work/bbs2
mkdir -p "$bbs2/DOORS/GOLD"
install_into "$bbs2" ''
status=0
echo y | "$bin/tally-install" --remove "$bbs2" >"$work/remove.log" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "--remove of a whole installation ended with $status: $(cat "$work/remove.log")"
left=$(cd "$bbs2" && find . | LC_ALL=C sort | tr '\n' ' ')
[ "$left" = ". ./DOORS ./DOORS/GOLD " ] || fail "--remove of a whole installation left: $left"
# A file that cannot be removed is named, the rest goes, and the exit is 2. The file is made
# unremovable as its user can: a door directory without write permission, or for root, who
# writes anywhere, an immutable file (where the file system has that; else the case is left).
bbs3=$work/bbs3
mkdir -p "$bbs3/DOORS/GOLD"
install_into "$bbs3" ''
stuck=$bbs3/DOORS/GOLD/PUNCHCFG.EXE
if [ "$(id -u)" -ne 0 ]; then
  chmod a-w "$bbs3/DOORS/GOLD"
  kept='./DOORS/GOLD/PUNCH.CFG ./DOORS/GOLD/PUNCH.EXE ./DOORS/GOLD/PUNCHCFG.EXE'
  release() { chmod u+w "$bbs3/DOORS/GOLD"; }
elif chattr +i "$stuck" 2>/dev/null; then
  kept='./DOORS/GOLD/PUNCHCFG.EXE'
  release() { chattr -i "$stuck"; }
else
  stuck=
fi
if [ -n "$stuck" ]; then
  status=0
  echo y | "$bin/tally-install" --remove "$bbs3" >"$work/remove.log" 2>&1 || status=$?
  release
  [ "$status" -eq 2 ] || fail "--remove with a file it cannot remove ended with $status"
  grep -qF "cannot remove $stuck: " "$work/remove.log" ||
    fail "--remove did not name the file it could not remove: $(cat "$work/remove.log")"
  left=$(cd "$bbs3" && find . | LC_ALL=C sort | tr '\n' ' ')
  [ "$left" = ". ./DOORS ./DOORS/GOLD $kept " ] ||
    fail "--remove with a file it cannot remove left: $left"
fi
echo "upkeep commands: all checks passed"
