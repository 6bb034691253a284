#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: once in the normal
# build (build/) and once under AddressSanitizer + UndefinedBehaviorSanitizer
# (build-asan/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/dev/install-deps.sh"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$root/dev/lsan-suppressions.txt
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$root/dev/build.sh" build
(cd "$root/build" && ctest --output-on-failure -j2)
"$root/dev/build.sh" build-asan -DLK_SANITIZE=ON -DLK_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
(cd "$root/build-asan" && ctest --output-on-failure -j2)
