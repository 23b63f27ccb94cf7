#!/usr/bin/env bash
# Sets up the machine, builds, and runs the whole test suite: C++ (ctest, also under
# AddressSanitizer and UndefinedBehaviorSanitizer) and Python (pytest).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh
QL_BUILD_DIR=build bash scripts/build.sh -DQL_WERROR=ON
# Line tables are enough for the sanitizers' reports, and keep this build a third of the size.
QL_BUILD_DIR=build-asan bash scripts/build.sh -DQL_WERROR=ON -DQL_MODULE=OFF \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DQL_SANITIZE=address,undefined
ctest --test-dir build --output-on-failure -j "$(nproc)"
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-asan --output-on-failure -j "$(nproc)"
PYTHONPATH="$root/build/python" /usr/bin/python3 -m pytest -q tests/python
