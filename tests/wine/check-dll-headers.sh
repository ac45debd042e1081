#!/usr/bin/env bash
# The built zeruviva.dll: a PE of the expected architecture (x86 or x64) whose export
# directory names it zeruviva.dll and holds LaunchPDF alone, at ordinal 1 with ordinal base
# 1, which imports system DLLs only, and which stays within its size budget.
#
#   check-dll-headers.sh OBJDUMP DLL ARCH
set -euo pipefail
objdump=$1
dll=$2
arch=$3
source "$(dirname "$0")/../../tools/dll-facts"
headers=$("$objdump" -p "$dll")
file=$("$objdump" -f "$dll")
fail() { echo "FAIL: $*"; exit 1; }

case "$arch" in
  x86) format=pei-i386; machine='architecture: i386,'; budget=$dll_budget_x86 ;;
  x64) format=pei-x86-64; machine='architecture: i386:x86-64'; budget=$dll_budget_x64 ;;
  *) fail "unknown architecture $arch" ;;
esac
grep -q "file format $format" <<< "$file" || fail "not a $arch PE: $file"
grep -q "$machine" <<< "$file" || fail "machine is not $arch"
grep -qE '^Name[[:space:]]+[0-9a-f]+ zeruviva\.dll$' <<< "$headers" || fail "module name is not zeruviva.dll"
grep -qE '^Ordinal Base[[:space:]]+1$' <<< "$headers" || fail "ordinal base is not 1"
exports=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<< "$headers" | grep -E '^\s+\[' || true)
[ "$(wc -l <<< "$exports")" -eq 1 ] || fail "exports: $exports"
grep -qE '^\s+\[\s*0\] LaunchPDF$' <<< "$exports" || fail "the export is not LaunchPDF: $exports"
grep -qE '^\s+\[\s*0\] \+base\[\s*1\]' <<< "$headers" || fail "LaunchPDF is not ordinal 1"

dlls=$(grep -E 'DLL Name:' <<< "$headers" | awk '{print tolower($3)}' | sort -u | tr '\n' ' ')
for d in $dlls; do
  grep -qw "$d" <<< "$dll_system_imports" || fail "imports a DLL that is not a system DLL: $d"
done
size=$(stat -c %s "$dll")
[ "$size" -le "$budget" ] || fail "zeruviva.dll is $size bytes, over its budget of $budget"
echo "zeruviva.dll: $arch, one export LaunchPDF @1 (base 1), imports: $dlls, $size bytes"
