#!/usr/bin/env bash
# Configures and builds into build/ (override with QL_BUILD_DIR; QL_JOBS limits the parallel jobs).
# Extra arguments go to cmake.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QL_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja "$@" >/dev/null
cmake --build "$build" --parallel "${QL_JOBS:-$(nproc)}"
