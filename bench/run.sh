#!/bin/sh
# Runs every benchmark of a build: sh bench/run.sh <build directory>.
set -eu
build=${1:-build}
status=0
echo "== render: bytes to the terminal, ours beside ncurses"
"$build/bench/render_bench" || status=1
echo "== esc: lone Esc key latency, ours beside ncurses' default ESCDELAY"
"$build/bench/esc_latency" || status=1
exit $status
