#!/bin/sh
# Every ELF file in a Debian package built with full hardening, as Debian's build flags give it
# (debian/rules: hardening=+all): a position-independent executable, bound at once (BIND_NOW),
# with read-only relocations (RELRO) and the stack protector in it. Looked at with readelf, file
# by file; each file that lacks one of them is named with what it lacks.
#
#   sh tools/check-hardening.sh PACKAGE.deb   (make check-package runs it)
set -eu
package=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/tally-hardening-XXXXXX")
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$package" "$work"

checked=0
failed=0
# Every regular file whose first four bytes are the ELF magic.
for file in $(find "$work" -type f | LC_ALL=C sort); do
  [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" = '177ELF' ] || continue
  checked=$((checked + 1))
  header=$(readelf -W -h "$file")
  dynamic=$(readelf -W -d "$file")
  segments=$(readelf -W -l "$file")
  symbols=$(readelf -W --dyn-syms "$file")
  lacks=""
  printf '%s\n' "$header" | grep -q 'Type: *DYN' &&
    printf '%s\n' "$dynamic" | grep -q '(FLAGS_1).*PIE' || lacks="$lacks PIE"
  printf '%s\n' "$dynamic" | grep -Eq '\(BIND_NOW\)|\(FLAGS\).*BIND_NOW|\(FLAGS_1\).* NOW' ||
    lacks="$lacks BIND_NOW"
  printf '%s\n' "$segments" | grep -q 'GNU_RELRO' || lacks="$lacks RELRO"
  printf '%s\n' "$symbols" | grep -q '__stack_chk_fail' || lacks="$lacks stack-protector"
  if [ -n "$lacks" ]; then
    echo "check-hardening: ${file#"$work"} lacks:$lacks" >&2
    failed=$((failed + 1))
  fi
done
if [ "$checked" -eq 0 ]; then
  echo "check-hardening: no ELF file in $package" >&2
  exit 1
fi
[ "$failed" -eq 0 ] || {
  echo "check-hardening: $failed of $checked ELF files are not fully hardened" >&2
  exit 1
}
echo "check-hardening: $checked ELF files, each PIE, BIND_NOW, RELRO and with the stack protector"
