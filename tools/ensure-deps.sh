#!/bin/sh
# Installs the Debian packages that this machine lacks, through apt-get, as root or through
# sudo. Says clearly what to do when it cannot.
#
#   sh tools/ensure-deps.sh [NEED...]
#
# Always tools/packages.txt (building the programs), and tools/packages-NEED.txt for each NEED
# named (test, sanitize, fuzz, bench, deb), so that each make target installs only its own.
set -eu
here=$(dirname "$0")
wanted=$(grep -v '^#' "$here/packages.txt")
for need in "$@"; do
  list="$here/packages-$need.txt"
  if [ ! -f "$list" ]; then
    echo "ensure-deps: no package list for '$need' ($list)" >&2
    exit 1
  fi
  wanted="$wanted $(grep -v '^#' "$list")"
done
missing=""
# shellcheck disable=SC2086 # the lists' names, one word each, split on purpose
for pkg in $(printf '%s\n' $wanted | sort -u); do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  case "$status" in
    *"install ok installed"*) ;;
    *) missing="$missing $pkg" ;;
  esac
done
[ -z "$missing" ] && exit 0

echo "Installing the packages this project needs:$missing"
if [ "$(id -u)" -eq 0 ]; then
  run=""
elif command -v sudo >/dev/null 2>&1; then
  run="sudo"
else
  echo "These Debian packages are missing:$missing" >&2
  echo "Install them as root (apt-get install$missing), then run make again." >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
$run apt-get update -q || true
# shellcheck disable=SC2086
if ! $run apt-get install -y -q $missing; then
  echo "apt-get could not install:$missing. Install them by hand, then run make again." >&2
  exit 1
fi
