# Sourced by scripts/test.sh: `step NAME COMMAND...` runs one step, prints its wall and CPU time and
# appends them to $times_file (a table that scripts/step_times.py reads); a failed step ends the
# run with the step's status.
[ -s "$times_file" ] || printf 'run\tcommit\tcores\tstep\twall_s\tcpu_s\tstatus\n' >"$times_file"
step_run=$(date -u +%Y-%m-%dT%H:%M:%SZ)
step_commit=$(git -C "$(dirname "${BASH_SOURCE[0]}")" rev-parse --short HEAD 2>/dev/null || echo -)

# The CPU time of this shell's finished children, in seconds: the compilers and test programs of a
# step are its grandchildren and later, all waited for and so counted.
step_cpu() { awk -v hz="$(getconf CLK_TCK)" '{ sub(/.*\) /, ""); printf "%.2f", ($14 + $15) / hz }' "/proc/$$/stat"; }

step() {
  local name=$1 t0=$EPOCHREALTIME c0 rc=0 wall cpu status=ok
  shift
  c0=$(step_cpu)
  echo "== $(date -u +%T) $name"
  "$@" || rc=$?
  wall=$(awk -v a="$t0" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')
  cpu=$(awk -v a="$c0" -v b="$(step_cpu)" 'BEGIN { printf "%.1f", b - a }')
  [ $rc = 0 ] || status=failed
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$step_run" "$step_commit" "$(nproc)" "$name" "$wall" "$cpu" "$status" \
    >>"$times_file"
  echo "== $name: $wall s wall, $cpu s CPU, $status"
  [ $rc = 0 ] || exit $rc
}
