#!/usr/bin/env bash
# launchpdf's command line: --explain's exit codes by verdict, its JSON, --help, --version,
# and one-line usage errors with exit 64. It opens nothing: no viewer is on PATH that would
# say so, and a call of the shell would fail the run.
#
#   check-command-line.sh LAUNCHPDF EXAMPLES VERSION
set -euo pipefail
launchpdf=$1 examples=$2 version=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tools/shell-checks.sh"
work=$(mktemp -d)
at_exit 'rm -rf "$work"'
# A viewer that fails the check if anything asks it to open a file.
mkdir "$work/bin"
printf '#!/bin/sh\necho opened > %s/opened\n' "$work" > "$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
export PATH="$work/bin:$PATH"

launch_in() {  # launch_in WHERE ARGS...: launchpdf ARGS, run in WHERE
  local where=$1
  shift
  (cd "$where" && "$launchpdf" "$@")
}

# Every row of check-command-line.rows: the exit code and the whole output, text and JSON.
rows=$work/rows
mkdir -p "$rows/manuals/sub"
printf '%%PDF-1.4\n' > "$rows/manuals/guide.pdf"
library=$(dirname "$launchpdf")/libzeruviva.so
platform=${rows//\//\\}
placeholders() {  # the row's own paths as {W}, {P} and {L}, in JSON's escaping too, the
  local t=$1        # four-part version of the build as {V}, and the build as {B}
  t=${t//"$version.0"/"{V}"}
  t=${t//"${platform//\\/\\\\}"/"{W}"}
  t=${t//"$platform"/"{W}"}
  t=${t//"$rows"/"{P}"}
  t=${t//"$library"/"{L}"}
  # The build is the commit the tree was configured from.
  printf '%s\n' "$t" | sed 's/^\({"version":"[^"]*","build":"\)[^"]*"/\1{B}"/'
}
check_row() {  # check_row SETTINGS NAME CODE EXPECTED
  rm -f "$rows/tavo.ini"
  [ "$1" = - ] || printf "$1" > "$rows/tavo.ini"
  expect "$3" launch_in "$rows" --explain -- "$2"
  local said
  said=$(placeholders "$(cat "$output")")
  expect "$3" launch_in "$rows" --explain --json -- "$2"
  said+=$'\n'$(placeholders "$(cat "$output")")
  [ "$said" = "$4" ] || fail "for settings '$1' and name '$2' --explain says:
$said
not:
$4"
}
header= expected=
while IFS= read -r line || [ -n "$line" ]; do
  case "$line" in
    '#'*) continue ;;
    '@ '*)
      if [ -n "$header" ]; then IFS='|' read -r s n c <<< "$header"; check_row "$s" "$n" "$c" "$expected"; fi
      header=${line#@ } expected= ;;
    *) expected+=${expected:+$'\n'}$line ;;
  esac
done < "$here/check-command-line.rows"
IFS='|' read -r s n c <<< "$header"
check_row "$s" "$n" "$c" "$expected"
rm -f "$rows/tavo.ini"
mkdir "$work/empty"
printf '[help]\npdfs=%s\n' "$(printf 'd%.0s' $(seq 300))" > "$work/empty/tavo.ini"
expect 2 launch_in "$work/empty" --explain guide.pdf
grep -q 'not resolved (260 characters or more)' "$output" || fail "the long directory is not told"
rm "$work/empty/tavo.ini"
mkfifo "$work/empty/tavo.ini"
expect 1 launch_in "$work/empty" --explain guide.pdf
# The longest one argument Linux passes (a 1 MiB name is a row of the call-case table).
expect 2 launch_in "$examples" --explain "$(head -c 120000 /dev/zero | tr '\0' 'm')"
expect 2 launch_in "$examples" --explain $'100%s%n\x80\xff.pdf'
grep -qF '100%s%n' "$output" || fail "a '%' in the name is not shown as itself"

# What --explain says is what the call does, also where the settings file is odd: the box
# text of the explanation is the one the call shows (natively on standard error).
same_box() {  # same_box DIR NAME: --explain's box text equals the call's
  local where=$1 name=$2 explained shown
  explained=$(cd "$where" && { "$launchpdf" --explain -- "$name" || true; } |
    sed -n 's/^6\. verdict: the box \[ZeruViva Error\] "\(.*\)"$/\1/p')
  shown=$(cd "$where" && "$launchpdf" -- "$name" 2>&1 >/dev/null | sed -n '2,$p' | awk 'NR > 1 {printf "\\n"} {printf "%s", $0}')
  [ -n "$explained" ] && [ "$explained" = "$shown" ] || fail "--explain ($explained) and the call ($shown) differ for $(head -c 200 "$where/tavo.ini")"
}
mkdir -p "$work/odd/manuals"
printf '[help\npdfs=manuals\n' > "$work/odd/tavo.ini"                  # a section without its ]
same_box "$work/odd" absent.pdf
grep -q '"manuals"' <<< "$(cd "$work/odd" && "$launchpdf" --explain absent.pdf || true)" || fail "the value of [help without ]"
printf '[help]\r\npdfs=manuals\r\n' > "$work/odd/tavo.ini"            # CR line ends
same_box "$work/odd" absent.pdf
printf '[help]\npdfs=man\0uals\n' > "$work/odd/tavo.ini"               # a NUL byte
same_box "$work/odd" absent.pdf
printf '[help]\npdfs=%s\n' "$(head -c 1500 /dev/zero | tr '\0' 'v')" > "$work/odd/tavo.ini"  # cut to 1023
same_box "$work/odd" x.pdf
grep -q "$(head -c 1023 /dev/zero | tr '\0' 'v')\", 1023 characters" <<< "$(cd "$work/odd" && "$launchpdf" --explain x.pdf || true)" ||
  fail "the cut value is not told with its 1023 characters"

# The library beside launchpdf, which a host there would load: missing, not a library, or
# built for another processor, each its own exit code.
alone=$work/alone
mkdir "$alone"
cp "$launchpdf" "$alone/launchpdf"
beside() {  # beside CODE SAID: --explain of the copy in $alone
  set +e
  (cd "$examples" && "$alone/launchpdf" --explain sample.pdf) > "$output" 2>&1
  local status=$?
  set -e
  [ "$status" -eq "$1" ] || fail "with $(ls "$alone") beside: exit $status, not $1: $(cat "$output")"
  grep -qF -- "$2" "$output" || fail "with $(ls "$alone") beside, --explain does not say: $2"
}
beside 6 "libzeruviva.so, which is not there: it cannot load it"
printf 'not a library\n' > "$alone/libzeruviva.so"
beside 8 "libzeruviva.so, which is not a library: it cannot load it"
cp "$library" "$alone/libzeruviva.so"
beside 0 "a host here loads $alone/libzeruviva.so"
# e_machine of another processor: AArch64 (183), or x86-64 (62) on an AArch64 machine.
machine='\xb7'
[ "$(uname -m)" = aarch64 ] && machine='\x3e'
printf "$machine" | dd of="$alone/libzeruviva.so" bs=1 seek=18 conv=notrunc status=none
beside 7 "which is built for"

# An explanation that cannot be written is not one: a full disk, a closed output.
set +e
(cd "$examples" && "$launchpdf" --explain sample.pdf > /dev/full 2> "$errors")
full=$?
(cd "$examples" && "$launchpdf" --explain --json sample.pdf >&- 2> "$errors")
closed=$?
set -e
[ "$full" -eq 9 ] || fail "--explain into a full device: exit $full, not 9"
[ "$closed" -eq 9 ] || fail "--explain into a closed output: exit $closed, not 9"
# A pipe whose reader has gone, as the process is started by a shell (SIGPIPE not ignored).
set +e
python3 - "$launchpdf" "$examples" <<'PY'
import os, subprocess, sys
read, write = os.pipe()
os.close(read)
sys.exit(subprocess.call([sys.argv[1], '--explain', 'sample.pdf'], stdout=write,
                         stderr=subprocess.DEVNULL, cwd=sys.argv[2], restore_signals=True))
PY
gone=$?
set -e
[ "$gone" -eq 9 ] || fail "--explain into a pipe without a reader: exit $gone, not 9"

# The command line: options before the name, -- ends them, help three ways.
for help in -h --help /?; do
  expect 0 launch_in "$examples" "$help"
  grep -q -- '--explain' "$output" || fail "$help does not tell --explain"
done
expect 0 launch_in "$examples" --version
[ "$(cat "$output")" = "launchpdf $version" ] || fail "--version: $(cat "$output")"
for args in "" "--explain" "--explain a b" "--explain --json" "a b" "--bogus" "--explain --bogus" \
    "a --bogus" "--json a" "--explain a --json" "-h a"; do
  # shellcheck disable=SC2086
  expect 64 launch_in "$examples" $args
  [ "$(wc -l < "$errors")" -eq 1 ] || fail "launchpdf $args: not one line of usage"
done
expect 2 launch_in "$examples" --explain -- --bogus
grep -q 'manuals.--bogus' "$output" || fail "-- does not end the options"
# Every exit code, from the one list --help prints, in the README and the troubleshooting
# guide too.
"$launchpdf" --help | grep -E '^  [0-9]+ ' > "$work/codes"
[ "$(wc -l < "$work/codes")" -ge 6 ] || fail "--help lists no exit codes"
while IFS= read -r line; do
  code=$(awk '{print $1}' <<< "$line")
  meaning=$(sed -E 's/^  [0-9]+ +//' <<< "$line")
  for doc in "$examples/../README.md" "$examples/../docs/troubleshooting.md"; do
    grep -qF -- "| $code | $meaning |" "$doc" || fail "$(basename "$doc") lacks exit code $code: $meaning"
  done
done < "$work/codes"
# Every field of the JSON, nested ones too, is in the troubleshooting guide's table.
(cd "$examples" && "$launchpdf" --explain --json sample.pdf; "$launchpdf" --explain --json missing.pdf || true) |
  grep -o '"[A-Za-z]*":' | sort -u | tr -d '":' > "$work/fields"
while IFS= read -r field; do
  grep -qE "\`$field\`|\"$field\"" "$examples/../docs/troubleshooting.md" ||
    fail "docs/troubleshooting.md does not document the JSON field $field"
done < "$work/fields"
[ ! -e "$work/opened" ] || fail "--explain opened a file"
held "launchpdf --explain: every verdict, JSON, help, version and usage errors"
checks_end
