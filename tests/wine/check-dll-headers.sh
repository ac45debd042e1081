#!/usr/bin/env bash
# The built zeruviva.dll: a PE of the expected architecture (x86 or x64) whose export
# directory names it zeruviva.dll and holds LaunchPDF alone, at ordinal 1 with ordinal base
# 1; which imports exactly the library's own functions from system DLLs; which carries no
# runtime start-up code (no TLS, no initialiser tables, no unwind tables on x86); whose
# headers say what a reviewer of an in-process library checks; and which stays within its
# size budget.
#
#   check-dll-headers.sh OBJDUMP DLL ARCH
set -euo pipefail
objdump=$1
dll=$2
arch=$3
source "$(dirname "$0")/dll-facts"
headers=$("$objdump" -p "$dll")
file=$("$objdump" -f "$dll")
fail() { echo "FAIL: $*"; exit 1; }

case "$arch" in
  x86) format=pei-i386; machine='architecture: i386,'; budget=$dll_budget_x86
       own=$dll_own_imports_x86
       # DYNAMIC_BASE, NX_COMPAT, NO_SEH, GUARD_CF
       characteristics=$((0x40 | 0x100 | 0x400 | 0x4000)) ;;
  x64) format=pei-x86-64; machine='architecture: i386:x86-64'; budget=$dll_budget_x64
       own=$dll_own_imports_x64
       # HIGH_ENTROPY_VA, DYNAMIC_BASE, NX_COMPAT, GUARD_CF
       characteristics=$((0x20 | 0x40 | 0x100 | 0x4000)) ;;
  arm64) format=coff-arm64; machine='architecture: aarch64'; budget=$dll_budget_arm64
       own=$dll_own_imports_arm64
       characteristics=$((0x20 | 0x40 | 0x100 | 0x4000)) ;;
  *) fail "unknown architecture $arch" ;;
esac
grep -q "file format $format" <<< "$file" || fail "not a $arch PE: $file"
grep -q "$machine" <<< "$file" || fail "machine is not $arch"
if [ "$arch" = arm64 ]; then
  # LLVM's objdump, the one that reads ARM64 images, lays the export table out its own way.
  grep -qE '^ DLL name: zeruviva\.dll$' <<< "$headers" || fail "module name is not zeruviva.dll"
  grep -qE '^ Ordinal base: 1$' <<< "$headers" || fail "ordinal base is not 1"
  exports=$(sed -n '/^ Ordinal      RVA  Name/,/^$/p' <<< "$headers" | grep -E '^ +[0-9]+ ' || true)
  [ "$(wc -l <<< "$exports")" -eq 1 ] || fail "exports: $exports"
  grep -qE '^ +1 +0x[0-9a-f]+ +LaunchPDF$' <<< "$exports" || fail "the export is not LaunchPDF at ordinal 1: $exports"
  import_line='^ +[0-9]+ +[A-Za-z_]'
  import_name=2
else
  grep -qE '^Name[[:space:]]+[0-9a-f]+ zeruviva\.dll$' <<< "$headers" || fail "module name is not zeruviva.dll"
  grep -qE '^Ordinal Base[[:space:]]+1$' <<< "$headers" || fail "ordinal base is not 1"
  exports=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<< "$headers" | grep -E '^\s+\[' || true)
  [ "$(wc -l <<< "$exports")" -eq 1 ] || fail "exports: $exports"
  grep -qE '^\s+\[\s*0\] LaunchPDF$' <<< "$exports" || fail "the export is not LaunchPDF: $exports"
  grep -qE '^\s+\[\s*0\] \+base\[\s*1\]' <<< "$headers" || fail "LaunchPDF is not ordinal 1"
  import_line='^\t[0-9a-f]+\t +[0-9]+ +[A-Za-z_]'
  import_name=3
fi

dlls=$(grep -E 'DLL Name:' <<< "$headers" | awk '{print tolower($3)}' | sort -u | tr '\n' ' ')
for d in $dlls; do
  grep -qw "$d" <<< "$dll_system_imports" || fail "imports a DLL that is not a system DLL: $d"
done
imports=$(awk -v line="$import_line" -v name="$import_name" \
  '/DLL Name:/ {dll=toupper($3)} $0 ~ line && dll {print dll ":" $name}' <<< "$headers" | sort)
wanted=$(tr ' ' '\n' <<< "$own" | grep . | awk -F: '{print toupper($1) ":" $2}' | sort)
[ "$imports" = "$wanted" ] || fail "the imports are not exactly the library's own:
$(diff <(echo "$wanted") <(echo "$imports") | grep '^[<>]' | sed 's/^</missing:/; s/^>/extra:/')"

# No start-up code: no TLS directory, no initialiser tables, no unwind tables on x86.
sections=$("$objdump" -h "$dll" | awk '/^ +[0-9]+ / {print $2}' | tr '\n' ' ')
for unwanted in .tls .CRT .ctors .dtors .init_array .eh_frame .debug_frame .debug_info; do
  ! grep -qw -- "$unwanted" <<< "$sections" || fail "a $unwanted section: $sections"
done
grep -qE 'Entry 9 0+ 0+ Thread Storage Directory' <<< "$headers" || fail "a TLS directory"
grep -qw .reloc <<< "$sections" || fail "no relocation table: ASLR cannot move the image"

# The headers.
field() { awk -v name="$1" '$1 == name {print $2; exit}' <<< "$headers"; }
[ $((0x$(field DllCharacteristics) & characteristics)) -eq "$characteristics" ] ||
  fail "DllCharacteristics $(field DllCharacteristics) lack $(printf '%#x' "$characteristics")"
[ "$(field Subsystem)" = 00000002 ] || fail "subsystem is not Windows GUI"
[ "$(field MajorSubsystemVersion)" = 6 ] && [ "$(field MinorSubsystemVersion)" = 1 ] ||
  fail "the subsystem version is not 6.1"
[ "$(field MajorOSystemVersion)" = 6 ] && [ "$(field MinorOSystemVersion)" = 1 ] ||
  fail "the OS version is not 6.1"
# The time stamp is a hash of the content: a symbol-store key of its own, the same for two
# builds of one commit.
! grep -qE '^Time/Date[[:space:]]+Thu Jan  1 00:00:00 1970' <<< "$headers" || fail "time stamp 0"
[ "$(field CheckSum)" != 00000000 ] || fail "no PE checksum"
# No section both writable and executable.
while read -r name flags; do
  if grep -q CODE <<< "$flags" && ! grep -q READONLY <<< "$flags"; then
    fail "section $name is writable and executable"
  fi
done < <("$objdump" -h "$dll" | awk '/^ +[0-9]+ / {name=$2; getline; print name, $0}')
size=$(stat -c %s "$dll")
[ "$size" -le "$budget" ] || fail "zeruviva.dll is $size bytes, over its budget of $budget"
echo "zeruviva.dll: $arch, one export LaunchPDF @1 (base 1), $(wc -l <<< "$imports") imports from $dlls, $size bytes"
