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
[ ! -e "$prefix/drive_c/zvtest/viewer.txt" ] || fail "--explain started the viewer"
echo "launchpdf.exe --explain: the Windows directory, each verdict, the associated program"
