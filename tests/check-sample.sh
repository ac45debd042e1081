#!/bin/sh
# Runs the command-line host in the sample folder: sample.pdf opens (through the stand-in
# viewer), missing.pdf gets the missing-file message.
set -eu
launchpdf=$1
examples=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$examples"
export ZV_VIEWER_LOG="$work/viewer.log"
PATH="$examples/viewer:$PATH" "$launchpdf" sample.pdf > "$work/out" 2>&1
i=0
while [ ! -s "$ZV_VIEWER_LOG" ] && [ $i -lt 500 ]; do sleep 0.01; i=$((i + 1)); done
expected="viewer: opening $examples/manuals/sample.pdf"
if [ "$(cat "$ZV_VIEWER_LOG" 2>/dev/null)" != "$expected" ]; then
  echo "viewer was not asked for the sample:"; cat "$work/out"; cat "$ZV_VIEWER_LOG" 2>/dev/null; exit 1
fi
grep -q 'LaunchPDF("sample.pdf") returned 0' "$work/out"
if grep -q 'ZeruViva Error' "$work/out"; then echo "unexpected message box"; cat "$work/out"; exit 1; fi

PATH="$examples/viewer:$PATH" "$launchpdf" missing.pdf > "$work/out" 2>&1
lib_examples=$(printf '%s' "$examples" | tr '/' '\\')
grep -qF "The PDF file \"$lib_examples\\manuals\\missing.pdf\" does not exist." "$work/out" || {
  echo "no missing-file message:"; cat "$work/out"; exit 1; }
grep -q '^\[ZeruViva Error\]$' "$work/out"
grep -q 'LaunchPDF("missing.pdf") returned 0' "$work/out"
echo "sample: both outcomes shown"
