#!/usr/bin/env bash
# The objects the DLL is linked from:
#   - none needs code run at load time: the DLL has no start-up code to run it, so a static
#     initialiser would silently never run. Fails on any initialiser table (.ctors,
#     .init_array) or TLS data;
#   - the two stack work areas are guarded by the stack protector: the settings value area
#     (LaunchDecision) and the full-path area (FilePath) read the guard.
#
#   check-dll-objects.sh OBJDUMP 'OBJECT|OBJECT|...'
set -euo pipefail
objdump=$1
IFS='|' read -r -a objects <<< "$2"
found=0
for object in "${objects[@]}"; do
  sections=$("$objdump" -h "$object" | awk '/^ +[0-9]+ / {print $2}')
  if grep -qE '^\.(ctors|dtors|init_array|fini_array|tls)' <<< "$sections"; then
    echo "FAIL: $(basename "$object") needs initialising at load: $(grep -E '^\.(ctors|dtors|init_array|fini_array|tls)' <<< "$sections" | tr '\n' ' ')"
    found=1
  fi
done
for guarded in LaunchDecision FilePath; do
  object=$(tr ' ' '\n' <<< "${objects[*]}" | grep "/$guarded.cpp.obj$")
  relocations=$("$objdump" -r "$object")
  if ! grep -q __stack_chk_guard <<< "$relocations"; then
    echo "FAIL: $guarded's stack work area is not guarded"
    found=1
  fi
done
[ "$found" -eq 0 ] && echo "${#objects[@]} objects, none with a static initialiser; the work areas guarded"
