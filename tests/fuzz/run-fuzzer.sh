#!/usr/bin/env bash
# Runs one fuzzer for SECONDS (or ZERUVIVA_FUZZ_SECONDS, when the environment sets it),
# starting from its committed seeds. New inputs go to a scratch
# corpus, never into the repository; a crashing input is kept under ARTIFACTS.
#
#   run-fuzzer.sh FUZZER SEEDS SECONDS ARTIFACTS
set -euo pipefail
source "$(dirname "$0")/../../tools/shell-checks.sh"
fuzzer=$1
seeds=$2
seconds=${ZERUVIVA_FUZZ_SECONDS:-$3}
artifacts=$4
scratch=$(mktemp -d)
at_exit 'rm -rf "$scratch"'
mkdir -p "$artifacts"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
status=0
"$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=16384 \
  -print_final_stats=1 -artifact_prefix="$artifacts/" "$scratch" "$seeds" 2>&1 | tail -n 25 ||
  status=${PIPESTATUS[0]}
[ "$status" -eq 0 ] || fail "fuzzer $(basename "$fuzzer") found a failure (exit $status); the input is under $artifacts"
held "fuzzer $(basename "$fuzzer"): no failure in ${seconds}s"
checks_end
