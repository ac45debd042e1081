#!/usr/bin/env bash
# launchpdf.exe loads the zeruviva.dll that lies beside it, and only that one: a
# zeruviva.dll in the current directory is never loaded, whether or not one lies beside
# the program.
#
#   check-library-search.sh PREFIX ARCH LAUNCHPDF DLL
set -euo pipefail
prefix=$1
arch=$2
launchpdf=$3
dll=$4
run=(bash "$(dirname "$0")/../../tools/wine-run.sh" "$prefix" "$arch")
source "$(dirname "$0")/../../tools/shell-checks.sh"

work=$(mktemp -d)
at_exit 'rm -rf "$work"'
mkdir "$work/app" "$work/current"
cp "$launchpdf" "$work/app/launchpdf.exe"
cp "$dll" "$work/current/zeruviva.dll"

# Only the current directory has one: nothing is loaded.
status=0
out=$("${run[@]}" --in "$work/current" "$work/app/launchpdf.exe" guide.pdf 2>&1) || status=$?
[ "$status" -eq 1 ] || fail "with a zeruviva.dll only in the current directory: exit $status: $out"
grep -q "cannot load" <<< "$out" || fail "no load error: $out"
grep -q "returned" <<< "$out" && fail "the current directory's DLL was called: $out"
held "a zeruviva.dll in the current directory alone is not loaded"

# One beside the program too: that one is loaded, not the current directory's, which is
# made unloadable to tell them apart.
cp "$dll" "$work/app/zeruviva.dll"
printf 'not a DLL' > "$work/current/zeruviva.dll"
out=$("${run[@]}" --in "$work/current" "$work/app/launchpdf.exe" guide.pdf 2>&1) ||
  fail "with zeruviva.dll beside the program: $out"
grep -q 'LaunchPDF("guide.pdf") returned 0' <<< "$out" || fail "the DLL beside it was not called: $out"
held "the zeruviva.dll beside the program is the one loaded"
checks_end
