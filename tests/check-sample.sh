#!/usr/bin/env bash
# Runs the command-line host in the sample folder: sample.pdf opens (through the stand-in
# viewer), missing.pdf gets the missing-file message.
set -euo pipefail
source "$(dirname "$0")/../tools/shell-checks.sh"
launchpdf=$1
examples=$2
work=$(mktemp -d)
at_exit 'rm -rf "$work"'
cd "$examples"
export ZV_VIEWER_LOG="$work/viewer.log"
# Descriptor 3 is the writing end of a pipe, which launchpdf and the viewer it starts both
# inherit: cat reaches the pipe's end once both have exited, and so the viewer has written
# its log by then (or was never started).
{
  status=0
  PATH="$examples/viewer:$PATH" "$launchpdf" sample.pdf > "$work/out" 2>&1 || status=$?
  echo "$status" > "$work/status"
} 3>&1 | cat
[ "$(cat "$work/status")" = 0 ] || { cat "$work/out"; fail "launchpdf failed"; }
expected="viewer: opening $examples/manuals/sample.pdf"
if [ "$(cat "$ZV_VIEWER_LOG" 2>/dev/null)" != "$expected" ]; then
  cat "$work/out"; cat "$ZV_VIEWER_LOG" 2>/dev/null; fail "the viewer was not asked for the sample"
fi
grep -q 'LaunchPDF("sample.pdf") returned 0' "$work/out" || fail "no 0 from LaunchPDF(\"sample.pdf\")"
if grep -q 'ZeruViva Error' "$work/out"; then cat "$work/out"; fail "a message box for the sample"; fi
held "sample.pdf opens in the viewer"

PATH="$examples/viewer:$PATH" "$launchpdf" missing.pdf > "$work/out" 2>&1
lib_examples=$(printf '%s' "$examples" | tr '/' '\\')
grep -qF "The PDF file \"$lib_examples\\manuals\\missing.pdf\" does not exist." "$work/out" || {
  cat "$work/out"; fail "no missing-file message"; }
grep -q '^\[ZeruViva Error\]$' "$work/out" || fail "no caption"
grep -q 'LaunchPDF("missing.pdf") returned 0' "$work/out" || fail "no 0 from LaunchPDF(\"missing.pdf\")"
held "missing.pdf gets the missing-file message"
checks_end
