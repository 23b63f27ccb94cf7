# Sourced by scripts/test.sh: `step NAME COMMAND...` runs one step, prints its wall and CPU time and
# appends them to $times_file (a table that scripts/step_times.py reads); a failed step ends the
# run with the step's status. `step_bg NAME COMMAND...` starts a step beside the steps that follow,
# its output held until `step_wait NAME` prints it (and ends the run if the step failed).
[ -s "$times_file" ] || printf 'run\tcommit\tcores\tstep\twall_s\tcpu_s\tstatus\n' >"$times_file"
step_run=$(date -u +%Y-%m-%dT%H:%M:%SZ)
step_commit=$(git -C "$(dirname "${BASH_SOURCE[0]}")" rev-parse --short HEAD 2>/dev/null || echo -)

# The CPU time of shell PID's finished children, in seconds: the compilers and test programs of a
# step are its grandchildren and later, all waited for and so counted. Each step runs in a subshell
# of its own, so a step beside it is never counted in it.
step_cpu() { awk -v hz="$(getconf CLK_TCK)" '{ sub(/.*\) /, ""); printf "%.2f", ($14 + $15) / hz }' "/proc/$1/stat"; }

step_one() {
  local name=$1 t0=$EPOCHREALTIME c0 rc=0 wall cpu status=ok me=$BASHPID
  shift
  c0=$(step_cpu "$me")
  echo "== $(date -u +%T) $name"
  "$@" || rc=$?
  wall=$(awk -v a="$t0" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')
  cpu=$(awk -v a="$c0" -v b="$(step_cpu "$me")" 'BEGIN { printf "%.1f", b - a }')
  [ $rc = 0 ] || status=failed
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$step_run" "$step_commit" "$(nproc)" "$name" "$wall" "$cpu" "$status" \
    >>"$times_file"
  echo "== $name: $wall s wall, $cpu s CPU, $status"
  return $rc
}

declare -A step_bg_pid=() step_bg_log=()
# A run that ends early still waits for the steps beside it: nothing it started outlives it.
step_wait_all() {
  local name
  for name in "${!step_bg_pid[@]}"; do
    wait "${step_bg_pid[$name]}" || true
    cat "${step_bg_log[$name]}"
    rm -f "${step_bg_log[$name]}"
  done
}
trap step_wait_all EXIT

step() {
  local rc=0
  (step_one "$@") || rc=$?
  [ $rc = 0 ] || exit $rc
}

step_bg() {
  local name=$1
  step_bg_log[$name]=$(mktemp)
  (step_one "$@") >"${step_bg_log[$name]}" 2>&1 &
  step_bg_pid[$name]=$!
}

step_wait() {
  local name=$1 rc=0
  wait "${step_bg_pid[$name]}" || rc=$?
  cat "${step_bg_log[$name]}"
  rm -f "${step_bg_log[$name]}"
  unset "step_bg_pid[$name]" "step_bg_log[$name]"
  [ $rc = 0 ] || exit $rc
}
