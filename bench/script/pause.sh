#!/usr/bin/env bash
# Collection pauses side by side: runs pause/frames.lua (about 100 MB of live
# tables, then 300 timed frames of allocation) through lkscript and a
# reference interpreter, alternately, and prints per run the worst,
# 99th-percentile and mean frame (ms, processor time) and the peak resident
# memory (MB), then the medians and the ratios ours / reference.
#   bench/script/pause.sh [path/to/lkscript] [runs] [reference]
#   e.g. bench/script/pause.sh build/bin/lkscript 3 lua5.1
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
interp=${1:-$here/../../build/bin/lkscript}
runs=${2:-3}
ref=${3:-lua5.1}
prog=$here/pause/frames.lua
tmp=$(mktemp)
trap 'rm -f "$tmp"' EXIT

# Prints "worst p99 mean peakMB" for one run.
one() {
  local line kb
  line=$(/usr/bin/time -f "%M" -o "$tmp" "$1" "$prog")
  kb=$(tail -n 1 "$tmp")
  echo "$line" | awk -v kb="$kb" '{printf "%s %s %s %.1f\n", $2, $4, $6, kb / 1024}'
}
median() { printf "%s\n" "$@" | sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

declare -a ow op om oM rw rp rm rM
printf "%-10s %9s %9s %9s %9s\n" run worst p99 mean peakMB
for ((i = 0; i < runs; i++)); do
  read -r a b c d <<< "$(one "$interp")"
  ow+=("$a"); op+=("$b"); om+=("$c"); oM+=("$d")
  printf "%-10s %9s %9s %9s %9s\n" "ours" "$a" "$b" "$c" "$d"
  read -r a b c d <<< "$(one "$ref")"
  rw+=("$a"); rp+=("$b"); rm+=("$c"); rM+=("$d")
  printf "%-10s %9s %9s %9s %9s\n" "reference" "$a" "$b" "$c" "$d"
done
mw=$(median "${ow[@]}"); mp=$(median "${op[@]}"); mm=$(median "${om[@]}"); mM=$(median "${oM[@]}")
nw=$(median "${rw[@]}"); np=$(median "${rp[@]}"); nm=$(median "${rm[@]}"); nM=$(median "${rM[@]}")
echo "medians of $runs runs:"
printf "%-10s %9s %9s %9s %9s\n" "ours" "$mw" "$mp" "$mm" "$mM"
printf "%-10s %9s %9s %9s %9s\n" "reference" "$nw" "$np" "$nm" "$nM"
printf "%-10s %9.2f %9.2f %9.2f %9.2f\n" "ratio" "$(echo "$mw / $nw" | bc -l)" "$(echo "$mp / $np" | bc -l)" \
  "$(echo "$mm / $nm" | bc -l)" "$(echo "$mM / $nM" | bc -l)"
