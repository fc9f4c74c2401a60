#!/bin/sh
# COPY through the interpreter beside the host's own cp, and one "/C MD" beside a shell mkdir.
#
#   sh bench/copy/copy_bench.sh <build directory>
#
# A 256 MiB file of random bytes is copied eleven times by each, alternating, in a scratch
# directory that is drive C:. The page cache's write-back makes single copies vary by half
# their time, so the fastest copy of each gives its throughput (the median is shown too). Every copy is
# compared with the source. Then 50 directories are made by each and the mean time shown.
set -eu
build=${1:-build}
interpreter=$(cd "$build/bin" && pwd)/COMMAND.COM
[ -x "$interpreter" ] || { echo "no $interpreter: build first" >&2; exit 1; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/copy-bench.XXXXXX")
trap 'rm -rf "$scratch"' EXIT INT TERM
cd "$scratch"
export DOSDRIVE_C="$scratch"
unset DOSMACHINE 2>/dev/null || true

now() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

size_mib=256
head -c $((size_mib * 1024 * 1024)) /dev/urandom >SOURCE.DAT
cat SOURCE.DAT >/dev/null  # both copies read from the page cache

: >cp.times
: >ours.times
run_cp() {
  rm -f CP.DAT
  sync
  t0=$(now)
  cp SOURCE.DAT CP.DAT
  t1=$(now)
  echo $((t1 - t0)) >>cp.times
}
run_ours() {
  rm -f OURS.DAT
  sync
  t0=$(now)
  "$interpreter" "/C COPY SOURCE.DAT OURS.DAT" </dev/null >/dev/null
  t1=$(now)
  echo $((t1 - t0)) >>ours.times
  cmp -s SOURCE.DAT OURS.DAT || { echo "COPY: the copy differs from the source" >&2; exit 1; }
}
# Alternating which goes first, so that neither always meets the other's write-back.
for run in 1 2 3 4 5 6 7 8 9 10 11; do
  if [ $((run % 2)) -eq 1 ]; then run_cp; run_ours; else run_ours; run_cp; fi
done

cp_ns=$(sort -n cp.times | head -n 1)
ours_ns=$(sort -n ours.times | head -n 1)
cp_median=$(median <cp.times)
ours_median=$(median <ours.times)
awk -v mib=$size_mib -v cp=$cp_ns -v ours=$ours_ns -v cpm=$cp_median -v oursm=$ours_median 'BEGIN {
  cp_rate = mib / (cp / 1e9); ours_rate = mib / (ours / 1e9)
  printf "copy %d MiB, fastest of 11:  cp %8.1f MiB/s (%.1f ms)   COMMAND.COM /C COPY %8.1f MiB/s (%.1f ms)\n",
         mib, cp_rate, cp / 1e6, ours_rate, ours / 1e6
  printf "copy ratio (ours / cp): %.3f   goal >= 0.95   (medians: cp %.1f ms, ours %.1f ms, ratio %.3f)\n",
         ours_rate / cp_rate, cpm / 1e6, oursm / 1e6, cpm / oursm
}'
rm -f SOURCE.DAT CP.DAT OURS.DAT

runs=50
t0=$(now)
i=0
while [ $i -lt $runs ]; do
  sh -c "mkdir SH$i"
  i=$((i + 1))
done
t1=$(now)
sh_ns=$(((t1 - t0) / runs))

t0=$(now)
i=0
while [ $i -lt $runs ]; do
  "$interpreter" "/C MD MD$i" </dev/null >/dev/null
  i=$((i + 1))
done
t1=$(now)
ours_md_ns=$(((t1 - t0) / runs))
[ -d MD$((runs - 1)) ] || { echo "/C MD made no directory" >&2; exit 1; }

awk -v sh=$sh_ns -v ours=$ours_md_ns -v runs=$runs 'BEGIN {
  printf "make a directory (mean of %d):  sh -c mkdir %.2f ms   COMMAND.COM /C MD %.2f ms   ratio %.2f\n",
         runs, sh / 1e6, ours / 1e6, ours / sh
}'
