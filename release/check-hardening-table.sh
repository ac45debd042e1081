#!/usr/bin/env bash
# The hardening table of docs/release.md is the binary gate's own list of rules
# (binary-gate.py --table), word for word.
#
#   check-hardening-table.sh PYTHON
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
doc=$here/../docs/release.md
if ! diff <("$1" "$here/binary-gate.py" --table) \
    <(sed -n '/^| what | x86 | x64 and ARM64 |/,/^$/p' "$doc" | sed '/^$/d'); then
  echo "FAIL: docs/release.md's hardening table is not binary-gate.py --table"
  exit 1
fi
echo "the hardening table in docs/release.md is the gate's list of $(($("$1" "$here/binary-gate.py" --table | wc -l) - 2)) rules"
