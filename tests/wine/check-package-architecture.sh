#!/usr/bin/env bash
# The CMake package picks its own architecture and refuses the others: installed from this
# build, it is found by a host project of the same architecture and refused, with its
# message, by the host projects of the others (x64 and ARM64 pointers are the same size, so
# the version file alone cannot tell them apart).
#
#   check-package-architecture.sh BUILD_DIR PRESET
set -euo pipefail
build=$1 preset=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
cmake --install "$build" --prefix "$work/installed" > /dev/null
for other in windows windows64 windows-arm64; do
  set +e
  out=$(cmake --preset "$other" -S "$here/../package" -B "$work/consumer-$other" \
    -Dzeruviva_DIR="$work/installed/lib/cmake/zeruviva" 2>&1)
  status=$?
  set -e
  if [ "$other" = "$preset" ]; then
    # Found: the configuration gets past find_package (the ARM64 host has no C runtime to
    # build with here, so this is where the check stops).
    ! grep -q "zeruviva package is for" <<< "$out" || fail "$other refuses its own package: $out"
  else
    # Refused: by this package's own message, or, for another pointer size, by the version
    # file ("... (64bit)").
    [ "$status" -ne 0 ] && grep -qE "zeruviva package is for|[0-9]+bit" <<< "$out" ||
      fail "the $preset package is not refused by a $other host: $out"
  fi
done
echo "the $preset package is found by its own architecture and refused by the others"
