#!/usr/bin/env bash
# The module entry point, seen from Wine's relay trace: the loader calls the DLL's own
# DllMain (the image's entry point, no runtime start-up code around it) for process attach,
# thread attach, thread detach and process detach, and each call answers 1.
#
#   check-entry-point.sh PREFIX ARCH OBJDUMP DLL ENTRY_HOST_EXE
set -euo pipefail
prefix=$1 arch=$2 objdump=$3 dll=$4 host=$5
export WINEPREFIX=$prefix WINEARCH=$arch WINEDLLOVERRIDES="mscoree,mshtml=;winebrowser.exe=d"
unset DISPLAY WAYLAND_DISPLAY
# Relay only a function nobody calls: the trace keeps the loader's entry-point lines alone.
wine reg add 'HKCU\Software\Wine\Debug' /v RelayInclude /d 'kernel32.Beep' /f > /dev/null 2>&1
cd "$(dirname "$host")"
trace=$(WINEDEBUG=+relay wine "$host" 2>&1 | grep 'L"zeruviva.dll"' || true)
wine reg delete 'HKCU\Software\Wine\Debug' /v RelayInclude /f > /dev/null 2>&1 || true
fail() { echo "FAIL: $*"; echo "$trace"; exit 1; }

entry=$("$objdump" -p "$dll" | awk '$1 == "AddressOfEntryPoint" {print $2}')
for reason in PROCESS_ATTACH THREAD_ATTACH THREAD_DETACH PROCESS_DETACH; do
  line=$(grep "^[0-9a-f]*:Ret  PE DLL .*reason=$reason," <<< "$trace" | head -n 1)
  [ -n "$line" ] || fail "no call for $reason"
  grep -q 'retval=1$' <<< "$line" || fail "$reason did not answer 1: $line"
  proc=$(sed -E 's/.*proc=([0-9a-fA-F]+),module=([0-9a-fA-F]+).*/\1 \2/' <<< "$line")
  read -r at base <<< "$proc"
  [[ $at =~ ^[0-9a-fA-F]+$ && $base =~ ^[0-9a-fA-F]+$ ]] || fail "$reason: no address in: $line"
  [ $((0x$at - 0x$base)) -eq $((0x$entry)) ] ||
    fail "$reason went to $at, not to the image's entry point $entry"
done
echo "the entry point (+0x$entry) answered 1 for process and thread attach and detach"
