#!/usr/bin/env bash
# Settings from the registry, as docs/hosts.md says to set them: Windows' IniFileMapping
# sends the profile lookup of tavo.ini's [help] to a registry key, and zeruviva.dll opens the
# manual the key names, with no tavo.ini in the Windows directory. Per machine (SYS:, under
# HKLM\SOFTWARE), per user (USR:, under HKCU), a mapped value over a tavo.ini that says
# otherwise, and a mapping with @ whose value is missing, which is the missing setting. In a
# prefix of its own (a fresh copy of the booted one, which the test's wine-run.sh --copy-of
# makes), as call_host.exe (CallHost.c) prints what the call asked.
#
#   check-registry-settings.sh PREFIX ARCH CALL_HOST DLL
set -euo pipefail
prefix=$1 arch=$2 host=$3 dll=$4
here=$(cd "$(dirname "$0")" && pwd)
run="$here/../../tools/wine-run.sh"
source "$here/../../tools/shell-checks.sh"
work=$(mktemp -d)
at_exit 'rm -rf "$work"'
cp "$host" "$dll" "$work/"
drive=$prefix/drive_c
mkdir -p "$drive/zvreg/machine" "$drive/zvreg/user" "$drive/zvreg/file"
for d in machine user file; do printf '%%PDF-1.4\n' > "$drive/zvreg/$d/guide.pdf"; done
rm -f "$drive/windows/tavo.ini"
mapping='HKLM\Software\Microsoft\Windows NT\CurrentVersion\IniFileMapping\tavo.ini'
# In the host's own view of the registry: `wine reg` is the 32-bit reg.exe in a 64-bit
# prefix, which writes under Wow6432Node, where a 64-bit host does not look.
view=()
[ "$arch" = win32 ] || view=(/reg:64)
reg() { bash "$run" "$prefix" "$arch" reg "$@" "${view[@]}" > /dev/null; }
call() {  # call SAID WHAT: the call asks what SAID says
  local said
  said=$(bash "$run" "$prefix" "$arch" "$work/call_host.exe" | tr -d '\r')
  [ "$said" = "$1" ] || fail "$2: the call asked \"$said\", not \"$1\""
  held "$2"
}

# Per machine: [help] of tavo.ini is HKLM\SOFTWARE\ZeruViva Test\Help.
reg add "$mapping" /v help /d 'SYS:ZeruViva Test\Help' /f
reg add 'HKLM\Software\ZeruViva Test\Help' /v pdfs /d 'C:\zvreg\machine' /f
call 'open C:\zvreg\machine\guide.pdf' "a per-machine mapping, no tavo.ini"
# The mapped value wins over a tavo.ini that says otherwise.
printf '[help]\r\npdfs=C:\\zvreg\\file\r\n' > "$drive/windows/tavo.ini"
call 'open C:\zvreg\machine\guide.pdf' "a per-machine mapping and a tavo.ini"
rm "$drive/windows/tavo.ini"
# Per user: HKCU\Software\ZeruViva Test\Help.
reg add "$mapping" /v help /d 'USR:Software\ZeruViva Test\Help' /f
reg add 'HKCU\Software\ZeruViva Test\Help' /v pdfs /d 'C:\zvreg\user' /f
call 'open C:\zvreg\user\guide.pdf' "a per-user mapping, no tavo.ini"
# @: the registry alone; a value that is not there is the missing setting.
reg add "$mapping" /v help /d '@SYS:ZeruViva Test\Nowhere' /f
printf '[help]\r\npdfs=C:\\zvreg\\file\r\n' > "$drive/windows/tavo.ini"
call 'box Unable to get "PDFS" entry in [Help] section from tavo.ini.
Unabled to find manual.' "a mapping with @ to a key with no pdfs"
held "the DLL reads [help] from the registry where IniFileMapping maps it: per machine, per user, over a tavo.ini, and with @ nothing else"
checks_end
