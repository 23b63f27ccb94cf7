#!/usr/bin/env bash
# The BM_Script rows of bench_textnorm as instruction counts: one iteration of each dialect's
# passes over the 1 MB and the 8 MB script under callgrind, which counts only the work of the
# normaliser entry, so that neither machine load nor page faults move the figure. Linear is
# 8.0 at 8 MB over 1 MB (the goal: at most 8.5). Wall time swings too much on a shared
# machine to tell 8.3 from 9.
#
#   bench/textnorm_icount.sh BUILD_DIR [ROW...]     rows of BM_Script (0-17), default all
#   QL_ICOUNT_PASSES=1     also each pass's share at both sizes, its ratio, largest first
#   QL_ICOUNT_SIZES="1 8"  the script sizes in MB (the first is the base of the ratio)
#   QL_ICOUNT_CACHE=1      also last-level cache misses (callgrind's model of this machine's
#                          caches): what grows past 8 when the text no longer fits in them
#   QL_ICOUNT_LL=S,A,B     the simulated last-level cache (bytes, ways, line), say
#                          2097152,16,64 for one core's own 2 MB: by default callgrind takes the
#                          machine's shared last level, which a text of 8 MB fits in alone
#   QL_JOBS=4              callgrind runs at once
set -euo pipefail
build=${1:?usage: textnorm_icount.sh BUILD_DIR [ROW...]}
shift
bin=$build/bench/bench_textnorm
[ -x "$bin" ] || { echo "no $bin (configure with -DQL_BENCH=ON)" >&2; exit 1; }
rows=("$@")
[ ${#rows[@]} -gt 0 ] || rows=($(seq 0 17))
read -r -a sizes <<<"${QL_ICOUNT_SIZES:-1 8}"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

run() {  # row size
  local f=$out/$1.$2
  # The smallest minimum time makes the first single iteration the only one.
  local cache=()
  [ "${QL_ICOUNT_CACHE:-0}" = 1 ] && cache=(--cache-sim=yes)
  [ "${QL_ICOUNT_CACHE:-0}" = 1 ] && [ -n "${QL_ICOUNT_LL:-}" ] && cache+=(--LL="$QL_ICOUNT_LL")
  valgrind --tool=callgrind "${cache[@]}" --callgrind-out-file="$f.cg" \
    --toggle-collect='quorlane::textnorm::normalize_for_validation*' \
    "$bin" --benchmark_filter="^BM_Script/$1/$2\$" --benchmark_min_time=1e-9 \
    --benchmark_format=csv >"$f.csv" 2>"$f.log" || { echo "row $1 size $2 failed: see $f.log" >&2; return 1; }
  local show=Ir
  [ "${QL_ICOUNT_CACHE:-0}" = 1 ] && show=Ir,DLmr,DLmw
  callgrind_annotate --inclusive=yes --threshold=100 --show=$show "$f.cg" 2>/dev/null >"$f.txt"
}
export -f run
export bin out QL_ICOUNT_CACHE QL_ICOUNT_LL
for r in "${rows[@]}"; do for s in "${sizes[@]}"; do echo "$r $s"; done; done |
  xargs -P "${QL_JOBS:-4}" -n 2 bash -c 'run "$0" "$1"'

total() { awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1; exit }' "$1"; }
# Last-level misses, reads and writes (the second and third counts of the totals line).
misses() { awk '/PROGRAM TOTALS/ { gsub(",", ""); gsub(/\([^)]*\)/, ""); print $2 + $3; exit }' "$1"; }
base=${sizes[0]}
printf '%-12s' dialect
for s in "${sizes[@]}"; do printf ' %14s' "Ir@${s}MB"; done
for s in "${sizes[@]:1}"; do printf ' %8s' "${s}/${base}"; done
[ "${QL_ICOUNT_CACHE:-0}" = 1 ] && for s in "${sizes[@]}"; do printf ' %12s' "LLmiss@${s}MB"; done &&
  for s in "${sizes[@]:1}"; do printf ' %8s' "${s}/${base}"; done
echo
for r in "${rows[@]}"; do
  name=$(awk -F, '/^"BM_Script/ { gsub("\"", "", $8); print $8; exit }' "$out/$r.$base.csv")
  [ -n "$name" ] || name=row$r
  printf '%-12s' "$name"
  b=$(total "$out/$r.$base.txt")
  for s in "${sizes[@]}"; do printf ' %14s' "$(total "$out/$r.$s.txt")"; done
  for s in "${sizes[@]:1}"; do awk -v a="$(total "$out/$r.$s.txt")" -v b="$b" 'BEGIN { printf " %8.2f", a / b }'; done
  if [ "${QL_ICOUNT_CACHE:-0}" = 1 ]; then
    m=$(misses "$out/$r.$base.txt")
    for s in "${sizes[@]}"; do printf ' %12s' "$(misses "$out/$r.$s.txt")"; done
    for s in "${sizes[@]:1}"; do awk -v a="$(misses "$out/$r.$s.txt")" -v b="$m" 'BEGIN { printf " %8.2f", b ? a / b : 0 }'; done
  fi
  echo
  if [ "${QL_ICOUNT_PASSES:-0}" = 1 ]; then
    last=${sizes[-1]}
    # Inclusive counts of the passes, the driver's gate scan and the readings of the text.
    pick() { awk '{ gsub(",", "", $1) } /:quorlane::text(norm::passes::|norm::\(anonymous namespace\)::Presence::collect|::Source::assign)/ {
                   n = $0; sub(/^[^ ]+ +[^ ]+ +[^:]*:/, "", n); sub(/ \[[^]]*\]$/, "", n); gsub(/ /, "", n); print n, $1 }' "$1"; }
    join <(pick "$out/$r.$base.txt" | sort) <(pick "$out/$r.$last.txt" | sort) |
      awk '{ n = $1; sub(/\(.*/, "", n); sub(/\[abi:cxx11\]/, "", n); m = split(n, p, "::"); n = p[m - 1] "::" p[m]
             printf "    %-60s %12d %12d %6.2f\n", substr(n, 1, 60), $2, $3, ($2 ? $3 / $2 : 0) }' |
      sort -k3,3nr | head -25
  fi
done
