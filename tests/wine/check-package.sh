#!/usr/bin/env bash
# The CMake package, used as a host author uses it: install this build into a fresh prefix,
# configure tests/package against it with find_package(zeruviva 1.0) (through zeruviva_DIR,
# as a cross build whose toolchain confines the search to its own root is pointed at a
# package), build the host, and
# run it under Wine beside the installed DLL.
#
#   check-package.sh BUILD_DIR PRESET WINE_PREFIX WINE_ARCH
set -euo pipefail
build=$1 preset=$2 prefix=$3 arch=$4
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/installed" > /dev/null
test -f "$work/installed/lib/cmake/zeruviva/zeruvivaConfig.cmake"
test -f "$work/installed/lib/cmake/zeruviva/zeruvivaConfigVersion.cmake"
cmake --preset "$preset" -S "$here/../package" -B "$work/consumer" \
  -Dzeruviva_DIR="$work/installed/lib/cmake/zeruviva" > /dev/null
cmake --build "$work/consumer" > /dev/null
cp "$work/installed/bin/zeruviva.dll" "$work/consumer/"
bash "$here/../../tools/wine-run.sh" "$prefix" "$arch" "$work/consumer/consumer.exe" guide.pdf
