#!/usr/bin/env bash
# Sets up the machine, builds, and runs the whole test suite in two trees:
#   build/       gcc, warnings as errors, optimised, with the module: the C++ tests (ctest) and the
#                Python tests (pytest, among them the engine tests on the real engines)
#   build-fuzz/  clang, warnings as errors, AddressSanitizer and UndefinedBehaviorSanitizer,
#                shared layer libraries: the C++ tests with leak checks (each executable as eight
#                gtest shards: thousands of sanitizer processes cost more than the tests), and a
#                short pass of every fuzz target (scripts/fuzz.sh --ci)
# pytest runs beside the build of build-fuzz/ (its output comes after that build's).
# Each step's wall and CPU time is printed and appended to QL_STEP_TIMES (default
# build/step-times.tsv); scripts/step_times.py shows them over the last runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
times_file=${QL_STEP_TIMES:-$root/build/step-times.tsv}
mkdir -p "$(dirname "$times_file")"
# shellcheck source=steps.sh
source scripts/steps.sh

# The two trees, the engines' data and the packages take about 9 GB; a disk that fills fails a
# compile far from its cause, so the room there is at the start is printed first.
df -h "$root" | awk 'NR == 2 { print "== disk: " $4 " free (a whole run takes about 9 GB)" }'
step setup bash scripts/setup.sh --tests
step build env QL_BUILD_DIR=build bash scripts/build.sh --checked -DQL_TESTS=ON
# A tree thrown away after the run (CI) needs its object files no more once linked: they hold a
# gigabyte the sanitizer tree's build needs more. Nothing after this point builds in build/.
if [ "${QL_THROWAWAY_TREES:-0}" = 1 ]; then find build -name '*.o' -delete; fi
# pytest needs build/ alone: it runs beside the sanitizer tree's build, which keeps every other core.
# One pytest process runs on one core, so the files are shared among a few at once (a quarter of the
# cores, two to four).
shards=${QL_PYTEST_SHARDS:-$(( $(nproc) / 4 ))}
shards=$(( shards < 2 ? 2 : shards > 4 ? 4 : shards ))
step_bg pytest env PYTHONPATH="$root/build/python" /usr/bin/python3 scripts/pytest_shards.py "$shards" tests/python
step build-fuzz env CXX="${QL_CLANG:-clang++-14}" QL_FUZZ_BUILD_DIR="$root/build-fuzz" \
  bash scripts/fuzz.sh --build -DQL_TESTS=ON -DQL_SHARED_LIBS=ON -DQL_TEST_SHARDS=8
step_wait pytest
# A ctest pass that finds no tests fails: a tree configured without them would pass unseen.
step "ctest build" ctest --test-dir build --output-on-failure --no-tests=error -j "$(nproc)"
step "ctest build-fuzz" env ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions="$root/tools/lsan.supp" \
  UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-fuzz --output-on-failure --no-tests=error -j "$(nproc)"
# Every fuzz target for 20 seconds on its seeds and the checked-in corpus; a finding fails.
step fuzz env QL_FUZZ_BUILD_DIR="$root/build-fuzz" bash scripts/fuzz.sh --ci 20
/usr/bin/python3 scripts/step_times.py "$times_file"
