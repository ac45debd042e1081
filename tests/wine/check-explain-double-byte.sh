#!/usr/bin/env bash
# launchpdf.exe --explain in a double-byte code page, where a character's second byte can
# be 0x5C: a file type whose last byte is 0x5C is no separator and its association starts,
# and a long value's length is told in characters and in bytes.
#
#   check-explain-double-byte.sh PREFIX ARCH CODE_PAGE LOCALE LAUNCHPDF_EXE
#
# LOCALE is the Unix locale Wine takes the code page from (wine-run.sh --code-page).
set -euo pipefail
prefix=$1 arch=$2 code_page=$3 locale=$4 launchpdf=$5
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../tools/shell-checks.sh"
run() { bash "$here/../../tools/wine-run.sh" "$prefix" "$arch" --code-page "$code_page" "$locale" "$@"; }
out=$output
windows="$prefix/drive_c/windows"
at_exit 'rm -f "$windows/tavo.ini"; rm -rf "$prefix/drive_c/zvdbcs"'
# A character whose second byte is 0x5C in the code page.
case "$code_page" in
  932) wide=表 ;;
  936) wide=乗 ;;
esac
encoded=$(printf '%s' "$wide" | iconv -f UTF-8 -t "CP$code_page")
[ "$(printf '%s' "$encoded" | od -An -tx1 | tr -d ' ' | cut -c3-4)" = 5c ] || fail "$wide has no second byte 0x5C"
launch() {  # launch CODE ARGS...: launchpdf.exe ARGS must exit with CODE
  local code=$1
  shift
  expect --merged "$code" run "$launchpdf" "$@"
}
mkdir -p "$prefix/drive_c/zvdbcs"
printf 'MZ\r\n' > "$prefix/drive_c/zvdbcs/viewer.exe"
printf '%%PDF-1.4\n' > "$prefix/drive_c/zvdbcs/guide.$wide"
printf '[help]\r\npdfs=C:\\zvdbcs\r\n' > "$windows/tavo.ini"
WINEPREFIX=$prefix WINEDEBUG=-all LOCPATH=$prefix-locales LANG=$locale.UTF-8 LC_ALL=$locale.UTF-8 \
  wine reg add "HKCR\\.$wide" /ve /d ZvWide.Document /f > /dev/null 2>&1
WINEPREFIX=$prefix WINEDEBUG=-all wine reg add 'HKCR\ZvWide.Document\shell\open\command' /ve /d '"C:\zvdbcs\viewer.exe" "%1"' /f > /dev/null 2>&1
# With a trailing dot, which the platform drops, the path the shell gets ends in the type.
launch 0 --explain "guide.$wide."
grep -qi 'it starts C:\\zvdbcs\\viewer.exe' "$out" || fail "the associated viewer is not named"
# A value of 146 characters in 289 bytes is too long for the 260-byte area: told in both.
long=$(head -c 143 /dev/zero | tr '\0' x | sed "s/x/$wide/g")
printf '[help]\r\npdfs=C:\\%s\r\n' "$long" | iconv -f UTF-8 -t "CP$code_page" > "$windows/tavo.ini"
touch -d '+10 seconds' "$windows/tavo.ini"
launch 2 --explain guide.pdf
grep -qF 'not resolved (146 characters in 289 bytes: 260 bytes or more), used as it stands' "$out" || fail "the long value's length"
grep -qF '", 146 characters in 289 bytes' "$out" || fail "the value's length in characters"
held "launchpdf.exe --explain in code page $code_page: a type whose last byte is 0x5C, a long value in characters and bytes"
checks_end
