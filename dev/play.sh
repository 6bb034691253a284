#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/dev/install-deps.sh"
"$root/dev/build.sh" build -DLK_TESTS=OFF -DLK_BENCH=OFF
exec "$root/build/bin/brambly" "$@"
