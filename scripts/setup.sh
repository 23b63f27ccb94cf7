#!/usr/bin/env bash
# Installs what quorlane-core needs on Debian 12. Idempotent.
#
#   scripts/setup.sh           building the module and running the example (scripts/quickstart.sh)
#   scripts/setup.sh --tests   also what scripts/test.sh needs: GoogleTest, pytest, the database
#                              servers with their Python drivers, DuckDB from the npm registry, and
#                              clang with libFuzzer and the sanitizer runtimes
#   scripts/setup.sh --fuzz    also clang with libFuzzer and the sanitizer runtimes (scripts/fuzz.sh)
#   scripts/setup.sh --bench   also Google Benchmark (scripts/bench.sh)
#
# The options combine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
pkgs=(g++ cmake ninja-build ccache pkg-config python3 python3-dev python3-pip python3-setuptools python3-wheel
      nlohmann-json3-dev libyaml-cpp-dev libre2-dev libcurl4-openssl-dev libssl-dev libfmt-dev)
fuzz_pkgs=(clang-14 libclang-rt-14-dev)
test_pkgs=(libgtest-dev libgmock-dev python3-pytest
           # The engine tests: database servers and their Python drivers.
           postgresql-15 mariadb-server python3-psycopg2 python3-pymysql
           "${fuzz_pkgs[@]}")
tests=0
for arg in "$@"; do
  case $arg in
    --tests) tests=1; pkgs+=("${test_pkgs[@]}") ;;
    --fuzz) pkgs+=("${fuzz_pkgs[@]}") ;;
    --bench) pkgs+=(libbenchmark-dev) ;;
    *) sed -n '2,11p' "$0" >&2; exit 2 ;;
  esac
done
# Node.js may come from elsewhere than Debian; only a machine without it gets Debian's.
if [ $tests = 1 ] && { ! command -v node >/dev/null || ! command -v npm >/dev/null; }; then pkgs+=(nodejs npm); fi
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
[ $tests = 1 ] || exit 0

# DuckDB at the version its package.json pins, into the git-ignored node_modules beside the runner.
duck="$root/tests/python/engines/duckdb"
want=$(node -p "require('$duck/package.json').dependencies['@duckdb/node-api']")
have=$(node -p "try { require('$duck/node_modules/@duckdb/node-api/package.json').version } catch (e) { '' }")
if [ "$want" != "$have" ]; then
  (cd "$duck" && npm install --no-package-lock --no-audit --no-fund --loglevel=error)
fi
