#!/usr/bin/env bash
# The commands the shipped zeruviva.def gives beside itself make an import library that
# imports LaunchPDF by the name the DLL exports: each command is run as written (dlltool and
# llvm-dlltool are the toolchain's), a caller of the header's declaration is linked against
# what it makes, and the caller's import table must name LaunchPDF from zeruviva.dll.
#
#   check-module-definition.sh DEF INCLUDE_DIR TARGET MACHINE CLANG LLD_LINK LLVM_DLLTOOL [DLLTOOL]
set -euo pipefail
def=$1 include=$2 target=$3 machine=$4 clang=$5 lld_link=$6 llvm_dlltool=$7 dlltool=${8:-}
source "$(dirname "$0")/../../tools/shell-checks.sh"
work=$(mktemp -d)
at_exit 'rm -rf "$work"'
cp "$def" "$work/zeruviva.def"
printf '#include "zeruviva.h"\nint CallIt(void) { return LaunchPDF("guide.pdf"); }\n' > "$work/caller.c"
"$clang" --target="$target" -O1 -c -I"$include" "$work/caller.c" -o "$work/caller.o"
mapfile -t commands < <(sed -nE 's/^;[^:]*:[[:space:]]+((llvm-)?dlltool .*)$/\1/p' "$def")
[ ${#commands[@]} -gt 0 ] || fail "$def names no command that makes an import library"
made=()
for command in "${commands[@]}"; do
  read -r -a words <<< "$command"
  case ${words[0]} in
    llvm-dlltool) words[0]=$llvm_dlltool ;;
    dlltool) [ -n "$dlltool" ] || continue; words[0]=$dlltool ;;  # no GNU dlltool for ARM64
  esac
  rm -f "$work"/*.a "$work"/*.lib "$work/caller.dll"
  (cd "$work" && "${words[@]}") || fail "'$command' failed"
  library=$(cd "$work" && find . -maxdepth 1 \( -name "*.a" -o -name "*.lib" \) | head -n 1)
  [ -n "$library" ] || fail "'$command' made no library"
  # /safeseh:no: GNU dlltool's objects carry no SEH table, which x86 links ask for by default.
  "$lld_link" /nologo /dll /noentry /safeseh:no /machine:"$machine" /out:"$work/caller.dll" "$work/caller.o" "$work/$library" \
    > "$work/log" 2>&1 || fail "'$command': a caller of the declaration does not link: $(cat "$work/log")"
  imports=$(llvm-readobj-16 --coff-imports "$work/caller.dll" | awk '/Name: / {dll=$2} /Symbol: / {print dll ":" $2}')
  [ "$imports" = "zeruviva.dll:LaunchPDF" ] || fail "'$command': the caller imports '$imports', not zeruviva.dll:LaunchPDF"
  made+=("${command%% *}")
  held "'$command' makes an import library that imports zeruviva.dll:LaunchPDF"
done
held "$(basename "$def"): each command it gives (${made[*]}) makes an import library that imports zeruviva.dll:LaunchPDF"
checks_end
