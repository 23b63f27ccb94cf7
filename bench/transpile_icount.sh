#!/usr/bin/env bash
# transpile from Python on the 22 TPC-H queries beside format_sql of the same texts, as
# instruction counts: python runs N and then 2N rounds of one road under callgrind, and the
# difference of the two totals over N is what one round costs, without the interpreter's start,
# the import and the first round's warm-up. Wall time on a shared machine swings more than the
# gaps these ratios show.
#
#   bench/transpile_icount.sh BUILD_DIR [ROAD...]
#       a road is a target (read from generic), SOURCE:TARGET, or format (format_sql, generic);
#       default: format and the eight main targets plus postgres:postgres
#   QL_ICOUNT_ROUNDS=4     N
#   QL_ICOUNT_TOP=25       with QL_ICOUNT_PROFILE=1, the functions shown per road (inclusive,
#                          per round: the 2N run minus the N run, name by name)
#   QL_ICOUNT_KEEP=DIR     keep the callgrind files there
#   QL_ICOUNT_BRANCHES=1   run cachegrind with its cache and branch models instead, and show per
#                          round the mispredicted branches (conditional + indirect), I1 and D1
#                          misses beside Ir. Wall time follows these more than Ir: transpile runs
#                          branchier code than format_sql (scans, walks, keep tests), so its
#                          mispredicts grow faster than its instructions.
#   QL_JOBS=4              callgrind runs at once
set -euo pipefail
build=$(cd "${1:?usage: transpile_icount.sh BUILD_DIR [ROAD...]}" && pwd)
shift
[ -d "$build/python/quorlane_core" ] || { echo "no $build/python/quorlane_core" >&2; exit 1; }
roads=("$@")
[ ${#roads[@]} -gt 0 ] || roads=(format postgres mysql sqlite duckdb tsql snowflake bigquery spark postgres:postgres)
rounds=${QL_ICOUNT_ROUNDS:-4}
here=$(cd "$(dirname "$0")" && pwd)
if [ -n "${QL_ICOUNT_KEEP:-}" ]; then out=$QL_ICOUNT_KEEP; mkdir -p "$out"; else out=$(mktemp -d); trap 'rm -rf "$out"' EXIT; fi

cat >"$out/road.py" <<'EOF'
import pathlib, sys
import quorlane_core as q
road, rounds = sys.argv[1], int(sys.argv[2])
texts = [p.read_text() for p in sorted(pathlib.Path(sys.argv[3]).glob("*.sql"))]
if road == "format":
    call = lambda t: q.format_sql(t, "generic")
else:
    source, _, target = road.rpartition(":")
    source = source or "generic"
    call = lambda t: q.transpile(t, source, target)
call(texts[0])  # the first call builds the dialects' tables: the same in both runs
for _ in range(rounds):
    for t in texts:
        call(t)
EOF

run() {  # road rounds
  local f=$out/${1/:/-}.$2
  if [ "${QL_ICOUNT_BRANCHES:-0}" = 1 ]; then
    PYTHONHASHSEED=0 PYTHONPATH="$build/python" valgrind --tool=cachegrind --cache-sim=yes --branch-sim=yes \
      --cachegrind-out-file="$f.cg" /usr/bin/python3 "$out/road.py" "$1" "$2" "$corpus" >"$f.log" 2>&1 ||
      { echo "road $1 ($2 rounds) failed: see $f.log" >&2; return 1; }
    cg_annotate --show=Ir,Bcm,Bim,I1mr,D1mr "$f.cg" 2>/dev/null >"$f.txt"
    return
  fi
  PYTHONHASHSEED=0 PYTHONPATH="$build/python" valgrind --tool=callgrind --callgrind-out-file="$f.cg" \
    /usr/bin/python3 "$out/road.py" "$1" "$2" "$corpus" >"$f.log" 2>&1 ||
    { echo "road $1 ($2 rounds) failed: see $f.log" >&2; return 1; }
  callgrind_annotate --inclusive=yes --threshold=100 "$f.cg" 2>/dev/null >"$f.txt"
}
export -f run
export out build corpus=$here/corpus/tpch
for r in "${roads[@]}"; do for n in "$rounds" $((2 * rounds)); do echo "$r $n"; done; done |
  xargs -P "${QL_JOBS:-4}" -n 2 bash -c 'run "$0" "$1"'

total() { awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1; exit }' "$1"; }
per_round() { echo $((($(total "$out/${1/:/-}.$((2 * rounds)).txt") - $(total "$out/${1/:/-}.$rounds.txt")) / rounds)); }
if [ "${QL_ICOUNT_BRANCHES:-0}" = 1 ]; then
  # The PROGRAM TOTALS line: Ir Bcm Bim I1mr D1mr, each followed by its share in brackets.
  counts() { awk '/PROGRAM TOTALS/ { gsub(/,/, ""); gsub(/\([^)]*\)/, ""); print $1, $2 + $3, $4, $5; exit }' "$1"; }
  per_round_all() {
    paste -d' ' <(counts "$out/${1/:/-}.$rounds.txt") <(counts "$out/${1/:/-}.$((2 * rounds)).txt") |
      awk -v k="$rounds" '{ printf "%d %d %d %d", ($5 - $1) / k, ($6 - $2) / k, ($7 - $3) / k, ($8 - $4) / k }'
  }
  base=
  for r in "${roads[@]}"; do [ "$r" = format ] && base=$(per_round_all format); done
  printf '%-22s %12s %10s %10s %10s   %s\n' road 'Ir/round' 'mispred' 'I1 miss' 'D1 miss' '÷ format (Ir mispred I1 D1)'
  for r in "${roads[@]}"; do
    awk -v r="$r" -v n="$(per_round_all "$r")" -v b="$base" 'BEGIN {
      split(n, x, " "); printf "%-22s %12d %10d %10d %10d", r, x[1], x[2], x[3], x[4]
      if (b != "") { split(b, y, " "); printf "   %.3f %.3f %.3f %.3f", x[1] / y[1], x[2] / y[2], x[3] / y[3], x[4] / y[4] }
      printf "\n" }'
  done
  exit 0
fi
base=
for r in "${roads[@]}"; do [ "$r" = format ] && base=$(per_round format); done
printf '%-22s %14s %8s\n' road 'Ir/round' '/format'
for r in "${roads[@]}"; do
  n=$(per_round "$r")
  if [ -n "$base" ]; then awk -v r="$r" -v n="$n" -v b="$base" 'BEGIN { printf "%-22s %14d %8.3f\n", r, n, n / b }'
  else printf '%-22s %14d\n' "$r" "$n"; fi
  if [ "${QL_ICOUNT_PROFILE:-0}" = 1 ]; then
    pick() { awk '{ gsub(",", "", $1) } $2 ~ /^\(/ { $2 = "" } NF >= 2 && $1 ~ /^[0-9]+$/ {
                   n = $0; sub(/^ *[0-9,]+ +(\([^)]*\) +)?/, "", n); sub(/ \[[^]]*\]$/, "", n); gsub(/ /, "", n); print n "\t" $1 }' "$1" |
           sort -t$'\t' -k1,1; }
    join -t$'\t' <(pick "$out/${r/:/-}.$rounds.txt") <(pick "$out/${r/:/-}.$((2 * rounds)).txt") |
      awk -F'\t' -v k="$rounds" '{ d = ($3 - $2) / k; if (d > 0) printf "    %12d  %s\n", d, substr($1, 1, 110) }' |
      sort -k1,1nr | head -"${QL_ICOUNT_TOP:-25}" || true
  fi
done
