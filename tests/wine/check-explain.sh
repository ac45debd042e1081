#!/usr/bin/env bash
# launchpdf.exe --explain under Wine: the Windows directory's tavo.ini, the verdicts and
# their exit codes, and the program the shell would start for ".pdf" (the recorder viewer
# registered in the prefix). It opens nothing: the viewer would leave its record.
#
#   check-explain.sh PREFIX ARCH LAUNCHPDF_EXE VIEWER_EXE
set -euo pipefail
prefix=$1 arch=$2 launchpdf=$3 viewer=$4
here=$(cd "$(dirname "$0")" && pwd)
run() { bash "$here/wine-run.sh" "$prefix" "$arch" "$@"; }
fail() { echo "FAIL: $*"; cat "$out"; exit 1; }
out=$(mktemp)
windows="$prefix/drive_c/windows"
trap 'rm -f "$out" "$windows/tavo.ini"; rm -rf "$prefix/drive_c/zvexplain"' EXIT

expect() {  # expect CODE ARGS...
  local code=$1
  shift
  set +e
  run "$launchpdf" "$@" > "$out" 2>&1
  local status=$?
  set -e
  [ "$status" -eq "$code" ] || fail "launchpdf.exe $*: exit $status, not $code"
}

rm -f "$windows/tavo.ini"
expect 1 --explain guide.pdf
version=$(sed -n 's/^0\. library: the decision of zeruviva \([0-9.]*\), linked into launchpdf.*/\1/p' "$out")
[ -n "$version" ] || fail "the linked library's version is not told"
grep -qF "zeruviva.dll, version $version" "$out" || fail "the DLL beside it and its version are not told"
! grep -qF 'not this version' "$out" || fail "the same version is said to differ"
# Beside a zeruviva.dll of another version (a system DLL of Wine's in its place), it says so.
other=$(mktemp -d)
cp "$launchpdf" "$other/"
cp "$windows/system32/version.dll" "$other/zeruviva.dll"
set +e
run "$other/$(basename "$launchpdf")" --explain guide.pdf > "$out" 2>&1
set -e
rm -rf "$other"
grep -qF 'which is not this version: a host may act otherwise' "$out" || fail "another version beside is not told"
grep -qi 'settings file: C:\\windows\\tavo.ini (not there)' "$out" || fail "the Windows directory's tavo.ini is not named"
mkdir -p "$prefix/drive_c/zvexplain"
printf '%%PDF-1.4\n' > "$prefix/drive_c/zvexplain/guide.pdf"
printf '[help]\r\npdfs=C:\\zvexplain\r\n' > "$windows/tavo.ini"
touch -d '+10 seconds' "$windows/tavo.ini"
expect 2 --explain absent.pdf
grep -qF 'the box [ZeruViva Error] "The PDF file "C:\zvexplain\absent.pdf" does not exist.' "$out" || fail "no missing-file box"
run --register-viewer "$viewer" "$launchpdf" --version > /dev/null
expect 0 --explain guide.pdf
grep -qF "it starts" "$out" || fail "the associated program is not named"
grep -qi 'viewer_recorder.exe' "$out" || fail "not the registered viewer"
expect 0 --explain --json guide.pdf
grep -q '"verdict":"open"' "$out" || fail "JSON"
# A trailing dot or blank is the platform's to drop: the shell opens the manual in its
# viewer, and --explain names that viewer; a trailing separator leaves the shell no file.
for name in 'guide.pdf.' 'guide.pdf '; do
  expect 0 --explain "$name"
  grep -qi 'it starts .*viewer_recorder.exe' "$out" || fail "'$name': the viewer is not named"
done
expect 3 --explain 'guide.pdf\'
grep -qF 'the shell finds no file at a path that ends in a separator' "$out" || fail "a trailing separator"
# The forms of the value, as the platform reads them.
value() { printf '[help]\r\npdfs=%s\r\n' "$1" > "$windows/tavo.ini"; touch -d "+$((stamp += 2)) seconds" "$windows/tavo.ini"; }
stamp=20
value 'C:zvexplain'
expect 0 --explain guide.pdf
grep -qF "relative to drive C:'s own current directory" "$out" || fail "a drive-relative value"
value '\\zv-no-server\docs'
expect 2 --explain guide.pdf
grep -qF 'normalised, a network path' "$out" || fail "a network value"
value 'C:\zvexplain'
expect 0 --explain guide.pdf
grep -qF 'normalised, an absolute path' "$out" || fail "an absolute value"
value '\zvexplain'
expect 2 --explain guide.pdf   # the current drive is Wine's Z:, the Linux side
grep -qF 'normalised, from the root of the current drive' "$out" || fail "a root-relative value"
value ''
expect 2 --explain zv-no-such-manual.pdf
grep -qF 'empty: the manual is looked for in the root of the current drive' "$out" || fail "the empty value"
# A directory of 254 characters: its manual's full path, 264, is there but too long for
# the status query.
long="zvexplain\\$(head -c 120 /dev/zero | tr '\0' a)\\$(head -c 120 /dev/zero | tr '\0' b)"
mkdir -p "$prefix/drive_c/${long//\\//}"
printf '%%PDF-1.4\n' > "$prefix/drive_c/${long//\\//}/guide.pdf"
value "C:\\$long"
expect 2 --explain guide.pdf
grep -qF "too long for the platform's path limit of 259" "$out" || fail "the long path's query is not told as too long"
# The per-user copy of the settings is a 32-bit host's only.
local_app=$prefix/drive_c/users/$(id -un)/AppData/Local
mkdir -p "$local_app/VirtualStore/windows"
printf '[help]\r\npdfs=C:\\elsewhere\r\n' > "$local_app/VirtualStore/windows/tavo.ini"
value 'C:\zvexplain'
expect 0 --explain guide.pdf
if [ "$arch" = win32 ]; then
  grep -qF 'a per-user copy exists at' "$out" || fail "the x86 VirtualStore copy is not told"
else
  ! grep -qF 'per-user copy' "$out" || fail "a 64-bit process is never virtualised, yet the copy is told"
fi
rm -rf "$local_app/VirtualStore"
[ ! -e "$prefix/drive_c/zvtest/viewer.txt" ] || fail "--explain started the viewer"
echo "launchpdf.exe --explain: the Windows directory, each verdict, the associated program, the value's forms, trailing dots, blanks and separators, a path too long, the per-user copy"
