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
source "$here/../../tools/shell-checks.sh"
work=$(mktemp -d)
at_exit 'rm -rf "$work"'
cmake --install "$build" --prefix "$work/installed" > /dev/null
for file in zeruvivaConfig.cmake zeruvivaConfigVersion.cmake; do
  [ -f "$work/installed/lib/cmake/zeruviva/$file" ] || fail "no $file installed"
done
held "the package's files are installed"
cmake --preset "$preset" -S "$here/../package" -B "$work/consumer" \
  -Dzeruviva_DIR="$work/installed/lib/cmake/zeruviva" > /dev/null
cmake --build "$work/consumer" > /dev/null
cp "$work/installed/bin/zeruviva.dll" "$work/consumer/"
expect --merged 0 bash "$here/../../tools/wine-run.sh" "$prefix" "$arch" "$work/consumer/consumer.exe" guide.pdf
cat "$output"
checks_end
