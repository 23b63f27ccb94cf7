#!/usr/bin/env bash
# The benchmark report: installs libpg_query (the yardstick), builds in release mode into
# build-bench/ (override with QL_BUILD_DIR) and prints the C++ and Python figures side by side.
# Extra arguments go to bench/report.py (--seconds S, --quick, --json FILE).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QL_BUILD_DIR:-$root/build-bench}
bash "$root/scripts/setup.sh" --bench
bash "$root/scripts/setup-bench.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQL_BENCH=ON -DQL_TESTS=OFF >/dev/null
cmake --build "$build" --parallel "${QL_JOBS:-$(nproc)}" --target bench_report _core
/usr/bin/python3 "$root/bench/report.py" --build "$build" "$@"
