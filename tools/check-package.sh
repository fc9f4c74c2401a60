#!/bin/sh
# The Debian package end to end, as root on a machine that may be thrown away (CI's, or a
# developer's): builds the .deb (make deb), runs lintian on it (no error, no warning), checks
# that every ELF file in it is built with full hardening (tools/check-hardening.sh), installs
# it with apt-get, runs the installed commands as a sysop would, as an ordinary user
# (tests/package/installed_commands.sh: tally-install unattended into a scratch BBS, tallycfg
# and punchcfg in their directories; tests/package/upkeep_commands.sh: a door added with
# tally-install --doors, the installation undone with --remove), finds every manual page with
# man -w, removes the package again and checks that none of its files is left. A package already installed is removed first, so a
# second run starts from the same state.
#
#   sh tools/check-package.sh [BUILD_DIR]   (make check-package)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
mkdir -p "$build/deb"
deb=$(cd "$build/deb" && pwd)  # absolute: apt-get takes a local .deb by its path
if [ "$(id -u)" -ne 0 ]; then
  echo "check-package: installs and removes a Debian package, so it runs as root only" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
step() { echo "== check-package: $*"; }
fail() {
  echo "check-package: FAIL: $*" >&2
  exit 1
}
remove() { apt-get remove -y -q tally >/dev/null; }

if dpkg-query -W -f='${Status}' tally 2>/dev/null | grep -q "ok installed"; then
  step "removing the tally package left from before"
  remove
fi

step "building the package"
sh "$root/tools/build-deb.sh" "$deb" >/dev/null
package=$(ls "$deb"/tally_*.deb)

step "lintian"
lintian_status=0
lintian_out=$(lintian --fail-on error,warning "$package" 2>&1) || lintian_status=$?
lintian_out=$(printf '%s\n' "$lintian_out" | grep -v '^running with root privileges' || true)
[ -z "$lintian_out" ] || {
  echo "$lintian_out"
  fail "lintian found errors or warnings"
}
[ "$lintian_status" -eq 0 ] || fail "lintian failed"

step "hardening of every ELF file"
sh "$root/tools/check-hardening.sh" "$package" || fail "a program is not built with full hardening"

step "installing $package"
apt-get install -y -q "$package" >"$deb/apt-install.log" 2>&1 || {
  cat "$deb/apt-install.log"
  fail "apt-get install"
}
# What the package put on the machine, files and links (not the directories it shares).
files=$(dpkg -L tally | while read -r path; do [ -d "$path" ] || echo "$path"; done)

# The commands are used as a sysop uses them, as an ordinary user (nobody) for whom the
# installation is read-only, from a scratch directory of that user's.
user_dir=$(mktemp -d /tmp/tally-check-XXXXXX)  # in /tmp, which the user nobody reaches
trap 'rm -rf "$user_dir"' EXIT
chmod 755 "$user_dir"
cp "$root/tests/package/installed_commands.sh" "$root/tests/package/upkeep_commands.sh" "$user_dir/"
mkdir "$user_dir/tmp"
chown 65534:65534 "$user_dir/tmp"
# (Each step fails explicitly: errexit does not hold inside a subshell whose status is tested.)
status=0
(
  step "the installed commands, as an ordinary user"
  cd "$user_dir/tmp" || fail "cd $user_dir/tmp"
  setpriv --reuid=65534 --regid=65534 --clear-groups env HOME="$user_dir/tmp" \
    TMPDIR="$user_dir/tmp" sh "$user_dir/installed_commands.sh" /usr/bin ||
    fail "the installed commands"
  step "a door added and the installation removed, as an ordinary user"
  setpriv --reuid=65534 --regid=65534 --clear-groups env HOME="$user_dir/tmp" \
    TMPDIR="$user_dir/tmp" sh "$user_dir/upkeep_commands.sh" /usr/bin ||
    fail "tally-install --doors and --remove"
  step "man -w for every page"
  for page in 1:tally-install 1:tallycfg 1:punchcfg 5:tally.cfg 5:punch.cfg; do
    found=$(man -w "${page%%:*}" "${page#*:}") || fail "man -w ${page%%:*} ${page#*:}"
    echo "$found"
  done
) || status=$?

step "removing the package"
remove
left=""
for path in $files; do
  [ -e "$path" ] || [ -L "$path" ] && left="$left $path"
done
[ ! -e /usr/lib/tally ] || left="$left /usr/lib/tally"
[ ! -e /usr/share/doc/tally ] || left="$left /usr/share/doc/tally"
[ -z "$left" ] || fail "left after apt-get remove:$left"
[ "$status" -eq 0 ] || fail "the installed package did not work (see above)"
step "passed: lintian clean, installed, used, removed without a trace"
