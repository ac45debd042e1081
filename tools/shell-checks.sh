# What the checks written in bash share; a check sources this file first thing, after its
# `set -euo pipefail`, and ends with `checks_end`. The closing line is the one CTest's pass
# expression reads, "N passed, N failed", printed however the check ends:
#
#   held WHAT                 a check that held: counted, and said
#   fail WHAT                 a check that did not hold: says "FAIL: WHAT", with the head of
#                             the output of the last command expect ran, and ends the check
#   expect [--merged] CODE COMMAND...
#                             runs COMMAND; it must exit with CODE (counted as held), else
#                             it fails. Its standard output is in
#                             the file $output and its standard error in $errors (with
#                             --merged both are in $output, in the order written)
#   at_exit COMMAND           a shell command to run when the check ends, however it ends
#   checks_end                the closing line; the check has passed
#
checks_held=0
checks_cleanups=()
checks_closed=
checks_scratch=$(mktemp -d)
output=$checks_scratch/output
errors=$checks_scratch/errors
: > "$output"
: > "$errors"

checks_close() {  # checks_close FAILED
  [ -z "$checks_closed" ] || return 0
  checks_closed=1
  echo "$checks_held passed, $1 failed"
}
held() {
  checks_held=$((checks_held + 1))
  echo "held: $*"
}
fail() {
  echo "FAIL: $*"
  if [ -s "$output" ] || [ -s "$errors" ]; then
    echo "-- the output of the last command expect ran:"
    head -c 4000 "$output"
    head -c 4000 "$errors"
  fi
  checks_close 1
  exit 1
}
expect() {
  local merged= code status
  if [ "$1" = --merged ]; then merged=1; shift; fi
  code=$1
  shift
  status=0
  if [ -n "$merged" ]; then
    "$@" > "$output" 2>&1 || status=$?
    : > "$errors"
  else
    "$@" > "$output" 2> "$errors" || status=$?
  fi
  if [ "$status" -ne "$code" ]; then
    local command="$*"
    fail "${command:0:300}: exit $status, not $code"
  fi
  checks_held=$((checks_held + 1))
}
at_exit() { checks_cleanups+=("$1"); }
checks_end() {
  checks_close 0
  exit 0
}
checks_on_exit() {
  local status=$? cleanup
  if [ -z "$checks_closed" ]; then
    # Ended by a command that failed under `set -e`, not by fail or checks_end.
    echo "FAIL: ended early, with status $status"
    checks_close 1
    [ "$status" -ne 0 ] || status=1
  fi
  for cleanup in "${checks_cleanups[@]}"; do eval "$cleanup" || true; done
  rm -rf "$checks_scratch"
  exit "$status"
}
trap checks_on_exit EXIT
