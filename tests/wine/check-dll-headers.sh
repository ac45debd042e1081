#!/usr/bin/env bash
# The built zeruviva.dll: a 32-bit PE whose export directory names it zeruviva.dll and holds
# LaunchPDF alone, at ordinal 1 with ordinal base 1, which imports system DLLs only, and
# which stays within its size budget.
set -euo pipefail
objdump=$1
dll=$2
headers=$("$objdump" -p "$dll")
file=$("$objdump" -f "$dll")
fail() { echo "FAIL: $*"; exit 1; }

grep -q 'file format pei-i386' <<< "$file" || fail "not a 32-bit PE: $file"
grep -q 'architecture: i386' <<< "$file" || fail "machine is not i386"
grep -qE '^Name[[:space:]]+[0-9a-f]+ zeruviva\.dll$' <<< "$headers" || fail "module name is not zeruviva.dll"
grep -qE '^Ordinal Base[[:space:]]+1$' <<< "$headers" || fail "ordinal base is not 1"
exports=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<< "$headers" | grep -E '^\s+\[' || true)
[ "$(wc -l <<< "$exports")" -eq 1 ] || fail "exports: $exports"
grep -qE '^\s+\[\s*0\] LaunchPDF$' <<< "$exports" || fail "the export is not LaunchPDF: $exports"
grep -qE '^\s+\[\s*0\] \+base\[\s*1\]' <<< "$headers" || fail "LaunchPDF is not ordinal 1"

dlls=$(grep -E 'DLL Name:' <<< "$headers" | awk '{print tolower($3)}' | sort -u | tr '\n' ' ')
for d in $dlls; do
  case "$d" in
    kernel32.dll|user32.dll|shell32.dll|msvcrt.dll|ole32.dll) ;;
    *) fail "imports a DLL that is not a system DLL: $d" ;;
  esac
done
size=$(stat -c %s "$dll")
budget=32768  # 32 KiB: the DLL is a few hundred lines of code over system DLLs
[ "$size" -le "$budget" ] || fail "zeruviva.dll is $size bytes, over its budget of $budget"
echo "zeruviva.dll: i386, one export LaunchPDF @1 (base 1), imports: $dlls, $size bytes"
