#!/usr/bin/env bash
# Sets up the machine, builds, and runs the whole test suite: C++ (ctest, also under
# AddressSanitizer and UndefinedBehaviorSanitizer, and built with clang), Python (pytest), and a
# short pass of the fuzz targets (scripts/fuzz.sh --ci).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# Each step's start time, so a slow run shows where the time went.
step() { echo "== $(date -u +%T) $*"; }
step setup
bash scripts/setup.sh --fuzz
# Optimised without debug information: thirty test executables with it take many gigabytes.
step build
QL_BUILD_DIR=build bash scripts/build.sh -DQL_WERROR=ON -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG"
# Line tables are enough for the sanitizers' reports; shared layer libraries keep each test
# executable small, where a static one holds the whole engine.
step build-asan
QL_BUILD_DIR=build-asan bash scripts/build.sh -DQL_WERROR=ON -DQL_MODULE=OFF -DQL_SHARED_LIBS=ON \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DQL_SANITIZE=address,undefined
# clang keeps the code portable: the libraries and the C++ tests, unoptimised and without debug
# information, which compiles fastest.
step build-clang
CXX=${QL_CLANG:-clang++-14} QL_BUILD_DIR=build-clang bash scripts/build.sh -DQL_WERROR=ON -DQL_MODULE=OFF \
  -DQL_SHARED_LIBS=ON -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g0
step ctest build
ctest --test-dir build --output-on-failure -j "$(nproc)"
step ctest build-asan
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-asan --output-on-failure -j "$(nproc)"
step ctest build-clang
ctest --test-dir build-clang --output-on-failure -j "$(nproc)"
step pytest
PYTHONPATH="$root/build/python" /usr/bin/python3 -m pytest -q tests/python
# Every fuzz target for 20 seconds on its seeds and the checked-in corpus; a finding fails.
step fuzz
CXX=${QL_CLANG:-clang++-14} bash scripts/fuzz.sh --ci 20
step done
