#!/usr/bin/env bash
# Times every benchmark program through lkscript and, when a reference
# interpreter of the same language family is given, through it side by side:
#   bench/script/run.sh [path/to/lkscript] [runs] [reference]
#   e.g. bench/script/run.sh build/bin/lkscript 5 lua5.1
# The two interpreters run alternately (the machine is shared, so runs are
# noisy); each figure is the median of `runs` runs of the CPU time (user +
# system seconds) the program took, which other work on the machine disturbs
# far less than the elapsed time. With a reference the
# ratio ours / reference per program and the geometric mean of the ratios
# are printed. A program whose output differs between the two is flagged.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
interp=${1:-$here/../../build/bin/lkscript}
runs=${2:-3}
ref=${3:-}

# Runs "$@" once with its output in $out_file; prints its CPU time in seconds.
out_file=$(mktemp)
trap 'rm -f "$out_file" "$out_file.ref"' EXIT
timed() {
  local TIMEFORMAT='%3U %3S' t
  t=$( { time "$@" > "$out_file" 2> /dev/null; } 2>&1)
  echo "$t" | awk '{printf "%.3f\n", $1 + $2}'
}
median() { printf "%s\n" "$@" | sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

if [[ -z "$ref" ]]; then
  printf "%-12s %10s\n" program seconds
else
  printf "%-12s %10s %10s %8s\n" program ours reference ratio
fi
logsum=0
count=0
for f in "$here"/*.lua; do
  name=$(basename "$f" .lua)
  ours=()
  theirs=()
  for ((i = 0; i < runs; i++)); do
    ours+=("$(timed "$interp" "$f")")
    if [[ -n "$ref" ]]; then
      cp "$out_file" "$out_file.ref"
      theirs+=("$(timed "$ref" "$f")")
      if ! cmp -s "$out_file" "$out_file.ref"; then echo "warning: $name prints differently under $ref" >&2; fi
    fi
  done
  mo=$(median "${ours[@]}")
  if [[ -z "$ref" ]]; then
    printf "%-12s %10.3f\n" "$name" "$mo"
    continue
  fi
  mt=$(median "${theirs[@]}")
  ratio=$(echo "scale=4; $mo / $mt" | bc)
  logsum=$(echo "scale=8; $logsum + l($ratio)" | bc -l)
  count=$((count + 1))
  printf "%-12s %10.3f %10.3f %8.2f\n" "$name" "$mo" "$mt" "$ratio"
done
if [[ -n "$ref" && $count -gt 0 ]]; then
  printf "%-12s %10s %10s %8.2f\n" "geomean" "" "" "$(echo "scale=8; e($logsum / $count)" | bc -l)"
fi
