#!/usr/bin/env bash
# Times every benchmark program through lkscript (best of N runs).
#   bench/script/run.sh [path/to/lkscript] [runs]
# Another interpreter of the same language family can be passed instead of
# lkscript to compare on the same programs.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
interp=${1:-$here/../../build/bin/lkscript}
runs=${2:-3}
printf "%-12s %10s\n" program seconds
for f in "$here"/*.lua; do
  best=""
  for ((i = 0; i < runs; i++)); do
    start=$(date +%s.%N)
    "$interp" "$f" > /dev/null
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc)
    if [[ -z "$best" ]] || (( $(echo "$t < $best" | bc) )); then best=$t; fi
  done
  printf "%-12s %10.3f\n" "$(basename "$f" .lua)" "$best"
done
