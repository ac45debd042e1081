#!/usr/bin/env bash
# zeruviva-check on a DLL with a planted fault: a FAILED line that matches PATTERN, the closing
# line with at least one failed check, a non-zero exit code, and no folder of the check's own
# left behind in the prefix.
#
#   check-planted-fault.sh PREFIX PATTERN COMMAND...
set -uo pipefail
prefix=$1
pattern=$2
shift 2
output=$("$@" 2>&1)
code=$?
printf '%s\n' "$output"
fail() { echo "check-planted-fault.sh: $*" >&2; exit 1; }
[ "$code" -ne 0 ] || fail "exit code 0 for a faulty DLL"
printf '%s\n' "$output" | grep -E "^FAILED +.*($pattern)" > /dev/null || fail "no FAILED line matches: $pattern"
printf '%s\n' "$output" | grep -E "^[0-9]+ passed, [1-9][0-9]* failed, [0-9]+ skipped" > /dev/null ||
  fail "no closing line with a failed check"
left=$(find "$prefix/drive_c" -maxdepth 8 -name 'zv-check-*' 2> /dev/null)
[ -z "$left" ] || fail "left behind: $left"
left=$(find "$prefix/drive_c" -maxdepth 1 -name 'zv-faulty-*' 2> /dev/null)
[ -z "$left" ] || fail "written outside the check's folder: $left"
echo "the planted fault is found"
