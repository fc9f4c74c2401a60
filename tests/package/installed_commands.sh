#!/bin/sh
# The installed commands as a sysop uses them, from BIN_DIR (PREFIX/bin of an installation):
# tally-install unattended into a scratch BBS whose path holds blanks, quotes and a "$(...)",
# with an accented owner's name and the order form printed through a stand-in lp; then
# tallycfg in the installation and punchcfg in a door's directory, drive C: the BBS's root by
# its setting or as BBS-DIR; --help, --version and wrong usage. Files are checked byte for byte.
#
#   sh tests/package/installed_commands.sh BIN_DIR
set -eu
bin=$(cd "$1" && pwd)
lib=$(cd "$bin/../lib/tally" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/tally-commands-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# Runs a command, its output in $work/log; fails unless it ends with the expected code.
expect_exit() {
  want=$1
  shift
  status=0
  "$@" >"$work/log" 2>&1 </dev/null || status=$?
  [ "$status" -eq "$want" ] || fail "$* ended with $status, not $want: $(cat "$work/log")"
}

# The programs' own settings are the test's: no drive, printer or machine from outside.
unset DOSDRIVE_C DOSDRIVE_D DOSDRIVE_Z DOSPRN DOSMACHINE COMSPEC 2>/dev/null || true
export LANG=C.UTF-8 LC_ALL=C.UTF-8 DOSPAUSE_PERCENT=0

bbs="$work/My BBS 'node' \$(touch INJECTED)"
mkdir -p "$bbs/DOORS/GOLD" "$bbs/DOORS/SPACE" "$work/lp-bin"
printf '#!/bin/sh\nexec cat >"$LP_JOB"\n' >"$work/lp-bin/lp"
chmod +x "$work/lp-bin/lp"
export LP_JOB="$work/lp.job"
name=$(printf 'Jos\303\251 Sysop')  # UTF-8, typed as CP437 130

# --help, --version, wrong usage, a BBS directory that is not there.
for command in tally-install tallycfg punchcfg; do
  expect_exit 0 "$bin/$command" --help
  grep -q "^Usage: $command" "$work/log" || fail "$command --help: $(cat "$work/log")"
  expect_exit 0 "$bin/$command" --version
  grep -q "^$command (TALLY door statistics) " "$work/log" || fail "$command --version"
  expect_exit 125 "$bin/$command" --no-such-option
  expect_exit 125 "$bin/$command" -v
  expect_exit 125 "$bin/$command" one two
done
expect_exit 3 "$bin/tally-install" "$work/no such bbs"

# The installation: Enter at the note, the drive and the directory; the owner; Y, Enter at the
# printer's prompt, N; TALLYCFG's bulletins and one door.
status=0
(cd "$work" && printf '\r\r\r%s\r%s\r%s\r%s\r%s\rY%s\rY\rN%s\r%s\r%s\r%s\r%s\r' \
  "$name" '12 Modem Lane' 'Baudville' 'OR' '97001' 'A friend' \
  'C:\BBS\BULL5.ANS' 'C:\BBS\BULL5.ASC' 1 'Gold Mine' 'C:\DOORS\GOLD' |
  PATH="$work/lp-bin:$PATH" "$bin/tally-install" "$bbs" >"$work/install.log" 2>"$work/install.err") ||
  status=$?
[ "$status" -eq 0 ] || fail "tally-install ended with $status: $(tail -n 30 "$work/install.log") $(cat "$work/install.err")"
tail -n 1 "$work/install.log" | grep -qF 'C:\TALLY\TALLY' || fail "closing text: $(tail -n 5 "$work/install.log")"
# After INSTALL, one line on standard error: where drive C: and the installation are.
bbs_real=$(cd "$bbs" && pwd -P)
[ "$(tail -n 1 "$work/install.err")" = "tally-install: drive C: is $bbs_real; the installation, C:\TALLY, is $bbs_real/TALLY" ] ||
  fail "the closing line: $(cat "$work/install.err")"
# Answers that end in TALLYCFG: INSTALL stops in the installation, and the line says where.
mkdir -p "$work/short"
short=$(cd "$work/short" && pwd -P)
expect_exit 254 sh -c 'printf "\r\r\rA\rB\rC\rD\rE\rYF\rNN" | "$1" "$2"' sh "$bin/tally-install" "$short"
[ "$(tail -n 1 "$work/log")" = "tally-install: drive C: is $short; INSTALL ended in C:\TALLY, which is $short/TALLY" ] ||
  fail "the closing line after the answers ran out: $(tail -n 3 "$work/log")"
# Esc at the note: nothing installed, and the line says so.
expect_exit 1 sh -c 'printf "\033" | "$1" "$2"' sh "$bin/tally-install" "$bbs"
[ "$(tail -n 1 "$work/log")" = "tally-install: drive C: is $bbs_real; nothing was installed" ] ||
  fail "the closing line after Esc: $(tail -n 3 "$work/log")"
for file in TALLY.EXE TALLYCFG.EXE PUNCH.EXE PUNCHCFG.EXE TALLY.DOC FILE_ID.DIZ INSTALL.EXE; do
  cmp "$lib/$file" "$bbs/TALLY/$file" || fail "$file not copied into BBS-DIR/TALLY"
done
LC_ALL=C grep -q "$(printf 'Jos\202 Sysop')" "$bbs/TALLY/REGISTER.FRM" ||
  fail "REGISTER.FRM does not hold the owner's name in code page 437"
# lp got the filled form as UTF-8 text: what iconv makes of the form's DOS bytes.
iconv -f CP437 -t UTF-8 "$bbs/TALLY/REGISTER.FRM" | cmp - "$LP_JOB" ||
  fail "lp did not get the order form converted to UTF-8"
grep -q "$name" "$LP_JOB" || fail "lp's job lacks the owner's name"
printf 'Gold Mine\r\n0' | cmp - "$bbs/DOORS/GOLD/PUNCH.CFG" || fail "the door's PUNCH.CFG"
cmp "$lib/PUNCH.EXE" "$bbs/DOORS/GOLD/PUNCH.EXE" || fail "PUNCH.EXE not in the door"
cmp "$lib/PUNCHCFG.EXE" "$bbs/DOORS/GOLD/PUNCHCFG.EXE" || fail "PUNCHCFG.EXE not in the door"
tail -n +2 "$bbs/TALLY/TALLY.CFG" >"$work/cfg-tail"
printf 'C:\\BBS\\BULL5.ANS\r\nC:\\BBS\\BULL5.ASC\r\n1\r\nGold Mine\r\nC:\\DOORS\\GOLD\r\n' |
  cmp - "$work/cfg-tail" || fail "TALLY.CFG after tally-install"

# Drive C: without BBS-DIR: the directory DOSDRIVE_C names (relative to where the command was
# typed, although INSTALL starts elsewhere), else the current directory. Each gets its door.
# The answers of a quick installation (nothing printed), then TALLYCFG's: COUNT, and each door's
# name and directory.
quick_answers() {
  printf '\r\r\r%s\r%s\r%s\r%s\r%s\rY%s\rNN\r\r' \
    'Ann Sysop' '12 Modem Lane' 'Baudville' 'OR' '97001' 'A friend'
  for answer in "$@"; do printf '%s\r' "$answer"; done
}
quick_install() {
  quick_answers 1 'Gold Mine' 'C:\DOORS\GOLD' | "$bin/tally-install" >"$work/quick.log" 2>&1
}
for way in setting current; do
  mkdir -p "$work/$way/DOORS/GOLD"
  status=0
  case $way in
    setting) (cd "$work" && DOSDRIVE_C=$way quick_install) || status=$? ;;
    current) (cd "$work/$way" && quick_install) || status=$? ;;
  esac
  [ "$status" -eq 0 ] || fail "tally-install, drive C: from the $way: $status: $(tail -n 20 "$work/quick.log")"
  printf 'Gold Mine\r\n0' | cmp - "$work/$way/DOORS/GOLD/PUNCH.CFG" ||
    fail "drive C: from the $way: the door's PUNCH.CFG"
  [ -f "$work/$way/TALLY/TALLY.CFG" ] || fail "drive C: from the $way: no TALLY/TALLY.CFG"
done

# Further drives set relative to where the command was typed: the first and the last letter
# that can be set (D: and Y:) lead to their directories, each with a door.
mkdir -p "$work/drives/first/GOLD" "$work/drives/last/SPACE"
status=0
(cd "$work/drives" && quick_answers 2 'Gold Mine' 'D:\GOLD' 'Space Trader' 'Y:\SPACE' |
  DOSDRIVE_D=first DOSDRIVE_Y=last "$bin/tally-install" . >"$work/drives.log" 2>&1) || status=$?
[ "$status" -eq 0 ] || fail "tally-install with drives D: and Y:: $status: $(tail -n 20 "$work/drives.log")"
printf 'Gold Mine\r\n0' | cmp - "$work/drives/first/GOLD/PUNCH.CFG" || fail "drive D:'s door"
printf 'Space Trader\r\n0' | cmp - "$work/drives/last/SPACE/PUNCH.CFG" || fail "drive Y:'s door"

# tally-install started by a host program that the interpreter runs, so that DOSMACHINE names
# the outer session's machine: it boots a session of its own, drawn to its own output (not
# into the outer session's), with its own drive C:.
mkdir -p "$work/outer" "$work/nested/DOORS/GOLD"
quick_answers 1 'Gold Mine' 'C:\DOORS\GOLD' >"$work/nested.keys"
# (The paths go in the environment: a DOS command line holds 126 characters.)
printf '#!/bin/sh\n"$NEST_BIN" "$NEST_BBS" <"$NEST_KEYS" >"$NEST_LOG" 2>&1\necho $? >"$NEST_STATUS"\n' \
  >"$work/outer/NEST.EXE"
chmod +x "$work/outer/NEST.EXE"
status=0
(cd "$work/outer" && DOSDRIVE_C="$work/outer" NEST_BIN="$bin/tally-install" NEST_BBS="$work/nested" \
  NEST_KEYS="$work/nested.keys" NEST_LOG="$work/nested.log" NEST_STATUS="$work/nested.status" \
  "$lib/COMMAND.COM" "/C NEST.EXE" </dev/null >"$work/outer.log" 2>&1) || status=$?
[ "$status" -eq 0 ] || fail "the interpreter running tally-install ended with $status:"
[ "$(cat "$work/nested.status")" = 0 ] ||
  fail "tally-install below the interpreter ended with $(cat "$work/nested.status"): $(tail -n 20 "$work/nested.log")"
# Its own output ends with the closing text, then its line naming its own drive C:.
tail -n 2 "$work/nested.log" | head -n 1 | grep -qF 'C:\TALLY\TALLY' ||
  fail "tally-install below the interpreter, its own output: $(tail -n 5 "$work/nested.log")"
tail -n 1 "$work/nested.log" | grep -qF "drive C: is $(cd "$work/nested" && pwd -P);" ||
  fail "tally-install below the interpreter, its closing line: $(tail -n 2 "$work/nested.log")"
[ -f "$work/nested/TALLY/TALLY.CFG" ] || fail "tally-install below the interpreter: no BBS-DIR/TALLY/TALLY.CFG"
[ ! -e "$work/outer/TALLY" ] || fail "tally-install below the interpreter installed on the outer drive C:"
! grep -q 'TALLY' "$work/outer.log" || fail "tally-install drew into the outer session: $(cat "$work/outer.log")"

# TALLYCFG again in the installation, drive C: the BBS's root, named by the setting or given
# as BBS-DIR: two doors now.
for way in setting operand; do
  status=0
  case $way in
    setting) set -- env DOSDRIVE_C="$bbs" "$bin/tallycfg" ;;
    operand) set -- "$bin/tallycfg" "$bbs" ;;
  esac
  (cd "$bbs/TALLY" && printf '%s\r%s\r2\r%s\r%s\r%s\r%s\r' '' 'C:\BULL.ASC' \
    'Gold Mine' 'C:\DOORS\GOLD' 'Space Trader' 'C:\DOORS\SPACE' | "$@" >"$work/tallycfg.log" 2>&1) ||
    status=$?
  [ "$status" -eq 0 ] || fail "tallycfg, drive C: from the $way, ended with $status: $(cat "$work/tallycfg.log")"
  ! grep -q 'Invalid Directory!' "$work/tallycfg.log" ||
    fail "tallycfg, drive C: from the $way, refused a door: $(cat "$work/tallycfg.log")"
  tail -n +2 "$bbs/TALLY/TALLY.CFG" >"$work/cfg-tail"
  printf '\r\nC:\\BULL.ASC\r\n2\r\nGold Mine\r\nC:\\DOORS\\GOLD\r\nSpace Trader\r\nC:\\DOORS\\SPACE\r\n' |
    cmp - "$work/cfg-tail" || fail "TALLY.CFG after tallycfg, drive C: from the $way"
done

# PUNCHCFG in the door's directory, with and without BBS-DIR.
for way in current operand; do
  status=0
  case $way in
    current) set -- "$bin/punchcfg" ;;
    operand) set -- "$bin/punchcfg" "$bbs" ;;
  esac
  (cd "$bbs/DOORS/GOLD" && printf 'Golden Mine\r' | "$@" >"$work/punchcfg.log" 2>&1) ||
    status=$?
  [ "$status" -eq 0 ] || fail "punchcfg ($way) ended with $status: $(cat "$work/punchcfg.log")"
  printf 'Golden Mine\r\n0\r\n' | cmp - "$bbs/DOORS/GOLD/PUNCH.CFG" || fail "PUNCH.CFG after punchcfg ($way)"
  rm "$bbs/DOORS/GOLD/PUNCH.CFG"
done

# No path was ever read by a shell.
[ -z "$(find "$work" -name INJECTED)" ] || fail "a path was run as a shell command"
echo "installed commands: all checks passed"
