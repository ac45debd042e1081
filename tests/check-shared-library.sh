#!/usr/bin/env bash
# The shared library exports LaunchPDF alone and needs only the C library.
set -euo pipefail
source "$(dirname "$0")/../tools/shell-checks.sh"
lib=$1
exports=$(nm -D --defined-only "$lib" | awk '{print $3}' | sort)
[ "$exports" = "LaunchPDF" ] || fail "exported symbols: $exports"
held "exports: $exports"
needed=$(objdump -p "$lib" | awk '/NEEDED/ {print $2}' | sort | tr '\n' ' ')
[ "$needed" = "libc.so.6 " ] || fail "needed libraries: $needed"
held "needs: $needed"
checks_end
