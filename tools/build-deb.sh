#!/bin/sh
# Builds the Debian package with dpkg-buildpackage (debhelper, from debian/) in a copy of the
# source tree under build/deb/, so that the checkout gets none of the build's files, and leaves
# the .deb in build/deb/.
#
#   sh tools/build-deb.sh [output directory]   (make deb: build/deb)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build/deb}
mkdir -p "$out"
out=$(cd "$out" && pwd)
version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
src=$out/src/tally-$version
rm -rf "$out/src" "$out"/tally_* "$out"/tally-*
mkdir -p "$src"
# The files of the checkout, committed or not, without what git ignores or the build trees.
(cd "$root" && git ls-files -z --cached --others --exclude-standard) |
  (cd "$root" && xargs -0 sh -c 'for f in "$@"; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh) |
  (cd "$root" && tar -c --null -T - -f -) | tar -x -C "$src" -f -
(cd "$src" && dpkg-buildpackage -b -us -uc >"$out/build.log" 2>&1) || {
  tail -n 40 "$out/build.log"
  echo "build-deb: dpkg-buildpackage failed; the whole log is $out/build.log" >&2
  exit 1
}
# dpkg-buildpackage leaves its results beside the source tree.
mv "$out/src"/tally_* "$out/"
rm -rf "$out/src"
ls "$out"/tally_*.deb
