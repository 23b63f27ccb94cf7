#!/usr/bin/env bash
# Sets up the machine (what the build needs, no database servers), builds the module and runs the
# quick-start example.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh
QL_BUILD_DIR=build bash scripts/build.sh --checked -DQL_TESTS=OFF
PYTHONPATH="$root/build/python" /usr/bin/python3 examples/quickstart.py
