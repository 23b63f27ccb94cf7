#!/usr/bin/env bash
# Configures and builds into build/ (override with QL_BUILD_DIR; QL_JOBS limits the parallel jobs).
# Extra arguments go to cmake. A first argument --checked sets the options of the gcc tree that
# scripts/test.sh checks: warnings as errors, optimised without debug information (thirty test
# executables with it take many gigabytes), the module linked in. The quick start builds with
# them too, so that the test command after it compiles only the tests.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QL_BUILD_DIR:-$root/build}
opts=()
if [ "${1:-}" = "--checked" ]; then
  shift
  opts=(-DQL_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG"
        -DQL_MODULE=ON -DQL_SHARED_LIBS=OFF -DQL_SANITIZE= -DQL_FUZZ=OFF)
fi
cmake -S "$root" -B "$build" -G Ninja "${opts[@]}" "$@" >/dev/null
cmake --build "$build" --parallel "${QL_JOBS:-$(nproc)}"
