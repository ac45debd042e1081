#!/usr/bin/env bash
# The hardening table of docs/release.md is the binary gate's own list of rules
# (binary-gate.py --table), word for word.
#
#   check-hardening-table.sh PYTHON
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tools/shell-checks.sh"
doc=$here/../docs/release.md
diff <("$1" "$here/binary-gate.py" --table) \
  <(sed -n '/^| what | x86 | x64 and ARM64 |/,/^$/p' "$doc" | sed '/^$/d') ||
  fail "docs/release.md's hardening table is not binary-gate.py --table"
held "the hardening table in docs/release.md is the gate's list of $(($("$1" "$here/binary-gate.py" --table | wc -l) - 2)) rules"
checks_end
