#!/usr/bin/env bash
# launchpdf's command line: --explain's exit codes by verdict, its JSON, --help, --version,
# and one-line usage errors with exit 64. It opens nothing: no viewer is on PATH that would
# say so, and a call of the shell would fail the run.
#
#   check-explain.sh LAUNCHPDF EXAMPLES VERSION
set -euo pipefail
launchpdf=$1 examples=$2 version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
# A viewer that fails the check if anything asks it to open a file.
mkdir "$work/bin"
printf '#!/bin/sh\necho opened > %s/opened\n' "$work" > "$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
export PATH="$work/bin:$PATH"

expect() {  # expect CODE WHERE ARGS... ; the output stays in $work/out
  local code=$1 where=$2
  shift 2
  set +e
  (cd "$where" && "$launchpdf" "$@") > "$work/out" 2> "$work/err"
  local status=$?
  set -e
  [ "$status" -eq "$code" ] || { head -c 2000 "$work/out"; head -c 2000 "$work/err"; fail "launchpdf $1 ...: exit $status, not $code"; }
}

expect 0 "$examples" --explain sample.pdf
grep -q '^6\. verdict: the shell is asked to "open"' "$work/out" || fail "no open verdict"
[ "$(grep -c '^[1-6]\. ' "$work/out")" -eq 6 ] || fail "not six steps: $(cat "$work/out")"
expect 2 "$examples" --explain missing.pdf
grep -q 'the box \[ZeruViva Error\] "The PDF file' "$work/out" || fail "no missing-file box"
expect 2 "$examples" --explain ""
grep -q ': directory$' "$work/out" || fail "a directory is not told as one"
expect 2 "$examples" --explain '..\tavo.ini'
grep -q "^5\. status query: not made: the name leaves the manuals' directory" "$work/out" ||
  fail "the refusal is not told: $(cat "$work/out")"
expect 2 "$examples" --explain --json '../tavo.ini'
grep -q "\"status\":\"leaves the manuals' directory\",\"platformPath\":\"[^\"]*tavo.ini\"" "$work/out" ||
  fail "JSON of the refusal: $(cat "$work/out")"
expect 2 "$examples" --explain --json missing.pdf
grep -q '^{.*"verdict":"missing file".*"exitCode":2}$' "$work/out" || fail "JSON: $(cat "$work/out")"
mkdir "$work/empty"
expect 1 "$work/empty" --explain guide.pdf
grep -q 'missing (no file)' "$work/out" || fail "the missing file is not named"
printf '[other]\npdfs=x\n' > "$work/empty/tavo.ini"
expect 1 "$work/empty" --explain guide.pdf
grep -q 'missing (no section)' "$work/out" || fail "the missing section is not named"
printf '[help]\nother=x\n' > "$work/empty/tavo.ini"
expect 1 "$work/empty" --explain guide.pdf
grep -q 'missing (no key)' "$work/out" || fail "the missing key is not named"
printf '[help]\npdfs=none\n' > "$work/empty/tavo.ini"
expect 1 "$work/empty" --explain guide.pdf
grep -q 'exactly "none"' "$work/out" || fail "none is not told"
printf '[help]\npdfs=%s\n' "$(printf 'd%.0s' $(seq 300))" > "$work/empty/tavo.ini"
expect 2 "$work/empty" --explain guide.pdf
grep -q 'not resolved (260 characters or more)' "$work/out" || fail "the long directory is not told"
rm "$work/empty/tavo.ini"
mkfifo "$work/empty/tavo.ini"
expect 1 "$work/empty" --explain guide.pdf
# The longest one argument Linux passes (a 1 MiB name is a row of the call-case table).
expect 2 "$examples" --explain "$(head -c 120000 /dev/zero | tr '\0' 'm')"
expect 2 "$examples" --explain $'100%s%n\x80\xff.pdf'
grep -qF '100%s%n' "$work/out" || fail "a '%' in the name is not shown as itself"

expect 0 "$examples" --help
grep -q -- '--explain' "$work/out" || fail "--help does not tell --explain"
expect 0 "$examples" --version
[ "$(cat "$work/out")" = "launchpdf $version" ] || fail "--version: $(cat "$work/out")"
for args in "" "--explain" "--explain a b" "--explain --json" "a b" "--bogus"; do
  # shellcheck disable=SC2086
  expect 64 "$examples" $args
  [ "$(wc -l < "$work/err")" -eq 1 ] || fail "launchpdf $args: not one line of usage"
done
[ ! -e "$work/opened" ] || fail "--explain opened a file"
echo "launchpdf --explain: every verdict, JSON, help, version and usage errors"
