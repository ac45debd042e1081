#!/usr/bin/env bash
# How a damaged stack guard ends the process, on each Windows the guard tells apart: where
# the kernel's shared page says 6.1 (Windows 7, which has no fail-fast) by TerminateProcess,
# with no exception raised at all; where it says 10.0 by the fail-fast interrupt, which Wine
# reports as a non-continuable STATUS_STACK_BUFFER_OVERRUN raised in zeruviva.dll. Either way
# the process ends with STATUS_STACK_BUFFER_OVERRUN before the call returns and runs no
# handler of the host's (guard_host.exe checks that). The test prefix is Windows 7's; a
# prefix of its own is made Windows 10's.
#
#   check-guard-ends.sh WINE_RUN PREFIX ARCH GUARD_HOST
set -euo pipefail
source "$(dirname "$0")/../../tools/shell-checks.sh"
wine_run=$1
prefix=$2
arch=$3
host=$4
newer=$prefix-windows-10
at_exit 'bash "$wine_run" "$newer" "$arch" --stop; rm -rf "$newer"'
bash "$wine_run" "$newer" "$arch" --fresh > /dev/null
bash "$wine_run" "$newer" "$arch" --in "$(dirname "$host")" reg add 'HKCU\Software\Wine' /v Version /d win10 /f \
  > /dev/null 2>&1
bash "$wine_run" "$newer" "$arch" --stop

# The guard host's lines and Wine's report of the exceptions raised in its children.
run() { ZERUVIVA_WINE_DEBUG=err+seh bash "$wine_run" "$1" "$arch" "$host" 2>&1 || true; }
for windows in 6.1 10.0; do
  case $windows in
    6.1) out=$(run "$prefix") ;;
    10.0) out=$(run "$newer") ;;
  esac
  grep -q "the shared page says Windows $windows" <<< "$out" || fail "not Windows $windows's page: $out"
  grep -q '^[0-9]* passed, 0 failed' <<< "$out" || fail "Windows $windows: the guard host failed: $out"
  raised=$(grep -c 'Unhandled exception code c0000409 flags 1' <<< "$out" || true)
  ended=$(grep -c 'exit code 0xc0000409' <<< "$out" || true)
  [ "$ended" -ge 2 ] || fail "Windows $windows: not every damaged guard ended its process: $out"
  if [ "$windows" = 6.1 ]; then
    [ "$raised" -eq 0 ] || fail "Windows 7: an exception was raised, not TerminateProcess called: $out"
    held "Windows 7 (6.1): $ended processes ended by TerminateProcess with 0xc0000409, no exception raised"
  else
    [ "$raised" -eq "$ended" ] || fail "Windows 10: $ended processes ended, $raised by the fail-fast: $out"
    held "Windows 10 (10.0): $ended processes ended by the fail-fast interrupt, 0xc0000409"
  fi
done
checks_end
