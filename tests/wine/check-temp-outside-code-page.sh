#!/usr/bin/env bash
# zeruviva-check with a TEMP whose name this Windows's code page lacks, as a Japanese user's
# "...\日本temp" on a Western Windows: a good DLL passes, and the check's own folder is gone
# after. The user's TEMP and TMP are set where Windows keeps them, in HKCU\Environment.
#
#   check-temp-outside-code-page.sh CHECK RUN...
# RUN runs a Windows program in the test's prefix (wine-run.sh PREFIX ARCH).
set -uo pipefail
check=$1
shift
temp='%USERPROFILE%\日本temp'
for name in TEMP TMP; do
  "$@" --in . reg add 'HKCU\Environment' /v "$name" /t REG_EXPAND_SZ /d "$temp" /f > /dev/null ||
    { echo "check-temp-outside-code-page.sh: FAILED: $name cannot be set" >&2; exit 1; }
done
"$@" --in . cmd /c mkdir "$temp" ||
  { echo "check-temp-outside-code-page.sh: FAILED: no $temp" >&2; exit 1; }
"$@" "$check"
code=$?
left=$("$@" --in . cmd /c dir /b "$temp" 2> /dev/null | tr -d '\r')
[ -z "$left" ] || { echo "check-temp-outside-code-page.sh: FAILED: the check left $left in $temp" >&2; exit 1; }
exit "$code"
