#!/usr/bin/env bash
# Coverage-guided fuzzing with libFuzzer.
#
#   scripts/fuzz.sh TARGET SECONDS   one target for a long local run; new inputs are kept in
#                                    build-fuzz/fuzz/work/TARGET (not committed), findings in
#                                    build-fuzz/fuzz/findings/
#   scripts/fuzz.sh --ci SECONDS     every target for SECONDS on its seeds and the checked-in
#                                    corpus, in parallel, with a fixed seed, keeping nothing; a
#                                    finding fails the run
#   scripts/fuzz.sh --list           the targets
#   scripts/fuzz.sh --build [ARG...] configures (extra arguments go to cmake) and builds the whole
#                                    tree; scripts/test.sh builds its sanitizer tree, the C++
#                                    tests included, this way
#
# Targets: tokenize parse transpile format roundtrip schema_yaml schema_json dbt parity ddl lint tags catalog textnorm lineage scan_sql policy_json bind access validate semantics complete rewrite context explain equivalence guardrails pii_query testgen migration time_pattern.
# The build (clang with libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer) goes to
# build-fuzz/ (QL_FUZZ_BUILD_DIR overrides; QL_JOBS limits its jobs; CXX picks the compiler).
# A run builds only the fuzz targets, and a tree it makes anew leaves out the C++ tests.
# QL_FUZZ_FLAGS adds libFuzzer flags to a local run, e.g. "-jobs=2 -workers=2" for two processes
# (each runs for SECONDS; their logs go to fuzz-N.log in the current directory).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QL_FUZZ_BUILD_DIR:-$root/build-fuzz}
targets=(tokenize parse transpile format roundtrip schema_yaml schema_json dbt parity ddl lint tags catalog textnorm lineage scan_sql policy_json bind access validate semantics complete rewrite context explain equivalence guardrails pii_query testgen migration time_pattern)

if [ "${1:-}" = "--list" ]; then printf '%s\n' "${targets[@]}"; exit 0; fi
if [ "${1:-}" != "--build" ] && [ $# -ne 2 ]; then sed -n '2,20p' "$0" >&2; exit 2; fi

cxx=${CXX:-}
if [ -z "$cxx" ]; then
  # The first clang whose libFuzzer runtime is installed.
  for c in clang++-16 clang++-14 clang++; do
    command -v "$c" >/dev/null || continue
    if [ -n "$("$c" -print-runtime-dir 2>/dev/null)" ] && ls "$("$c" -print-runtime-dir)"/libclang_rt.fuzzer*.a >/dev/null 2>&1 ||
       [ -f "$("$c" -print-file-name=libclang_rt.fuzzer-x86_64.a)" ]; then
      cxx=$c
      break
    fi
  done
fi
[ -n "$cxx" ] || { echo "fuzz.sh: no clang++ found (scripts/setup.sh --fuzz installs it)" >&2; exit 2; }

mode=$1
cmake_args=()
if [ "$mode" = "--build" ]; then
  shift
  cmake_args=("$@")
elif [ ! -f "$build/CMakeCache.txt" ]; then
  cmake_args=(-DQL_TESTS=OFF)
fi
# The libraries at -O1 with line tables: fast enough to explore, readable stacks.
CXX=$cxx cmake -S "$root" -B "$build" -G Ninja -DQL_FUZZ=ON -DQL_MODULE=OFF -DQL_WERROR=ON -DQL_SANITIZE= -DQL_TEST_PCH=ON \
  -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" "${cmake_args[@]}" >/dev/null
if [ "$mode" = "--build" ]; then
  cmake --build "$build" --parallel "${QL_JOBS:-$(nproc)}"
  exit 0
fi
cmake --build "$build" --parallel "${QL_JOBS:-$(nproc)}" --target fuzz_data "${targets[@]/#/fuzz_}"

fz="$build/fuzz"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
# Per input: 10 s, 2 GB; inputs up to 64 KB.
limits=(-timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=2048 -max_len=65536 -dict="$fz/sql.dict")

run_one() {  # target seconds work_dir findings_dir
  local t=$1 secs=$2 work=$3 findings=$4 extra=()
  mkdir -p "$work" "$findings"
  [ -d "$fz/seeds/$t" ] && extra+=("$fz/seeds/$t")
  [ -d "$root/fuzz/corpus/$t" ] && extra+=("$root/fuzz/corpus/$t")
  [ -n "${QL_FUZZ_SEED:-}" ] && extra=(-seed="$QL_FUZZ_SEED" "${extra[@]}")
  # shellcheck disable=SC2086  # the flags split on spaces
  "$fz/fuzz_$t" "${limits[@]}" -max_total_time="$secs" -print_final_stats=1 ${QL_FUZZ_FLAGS:-} \
    -artifact_prefix="$findings/$t-" "$work" "${extra[@]}"
}

if [ "$1" = "--ci" ]; then
  secs=$2
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  pids=()
  for t in "${targets[@]}"; do
    # A fixed seed: a run that passes passes again on the same code.
    QL_FUZZ_SEED=1 run_one "$t" "$secs" "$scratch/work/$t" "$scratch/findings" >"$scratch/$t.log" 2>&1 &
    pids+=($!)
  done
  failed=()
  for i in "${!targets[@]}"; do
    wait "${pids[$i]}" || failed+=("${targets[$i]}")
  done
  for t in "${targets[@]}"; do
    grep -E '^stat::number_of_executed_units|^#[0-9]+.*DONE' "$scratch/$t.log" | tail -1 | sed "s/^/$t: /"
  done
  if [ ${#failed[@]} -gt 0 ]; then
    for t in "${failed[@]}"; do echo "=== fuzz_$t failed"; tail -60 "$scratch/$t.log"; done
    exit 1
  fi
  exit 0
fi

t=$1
printf '%s\n' "${targets[@]}" | grep -qx "$t" || { echo "fuzz.sh: unknown target $t" >&2; exit 2; }
run_one "$t" "$2" "$fz/work/$t" "$fz/findings"
