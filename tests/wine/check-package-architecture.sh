#!/usr/bin/env bash
# The CMake package picks its own architecture and refuses the others: installed from this
# build, it is found by a host project of the same architecture and refused, with its
# message, by the host projects of the others (x64 and ARM64 pointers are the same size, so
# the version file alone cannot tell them apart), whether the host's toolchain file names
# the processor or not; and so with the toolchain files a host author writes
# (tests/package/toolchain-*.cmake: mingw-w64's GCC, clang for aarch64 mingw-w64, clang-cl),
# none of which makes CMake's compiler checks compile only, in a C and in a C++ project.
#
#   check-package-architecture.sh BUILD_DIR PRESET
set -euo pipefail
build=$1 preset=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../tools/shell-checks.sh"
work=$(mktemp -d)
at_exit 'rm -rf "$work"'
cmake --install "$build" --prefix "$work/installed" > /dev/null
declare -A toolchain=([windows]=i686 [windows64]=x86_64 [windows-arm64]=aarch64)
for other in windows windows64 windows-arm64; do
  # Each host project twice: with the project's toolchain file, and with one that names no
  # processor.
  for processor in named unnamed; do
    options=()
    if [ "$processor" = unnamed ]; then
      export ZERUVIVA_CONSUMER_TOOLCHAIN=$here/../../cmake/toolchain-${toolchain[$other]}-w64-mingw32.cmake
      options=(-DCMAKE_TOOLCHAIN_FILE="$here/../package/toolchain-without-processor.cmake")
    fi
    set +e
    out=$(cmake --preset "$other" -S "$here/../package" -B "$work/consumer-$other-$processor" "${options[@]}" \
      -Dzeruviva_DIR="$work/installed/lib/cmake/zeruviva" 2>&1)
    status=$?
    set -e
    what="a $other host (processor $processor)"
    if [ "$other" = "$preset" ]; then
      # Found: the configuration gets past find_package (the ARM64 host has no C runtime to
      # build with here, so this is where the check stops).
      ! grep -q "zeruviva package is for" <<< "$out" || fail "$what refuses its own package: $out"
    else
      # Refused: by this package's own message, or, for another pointer size, by the version
      # file ("... (64bit)").
      [ "$status" -ne 0 ] && grep -qE "zeruviva package is for|[0-9]+bit" <<< "$out" ||
        fail "the $preset package is not refused by $what: $out"
    fi
    held "$what: $([ "$other" = "$preset" ] && echo found || echo refused)"
  done
done
# A host author's toolchain file is named after the architecture it builds for. Those that
# cannot link a program here (no ARM64 C runtime, no Windows SDK for clang-cl) have CMake's
# own compiler check skipped, as they would pass it where their libraries are; the rest
# build the host against the package too.
declare -A own=([windows]=x86 [windows64]=x64 [windows-arm64]=arm64)
for file in "$here"/../package/toolchain-*-{x86,x64,arm64}.cmake; do
  name=$(basename "$file" .cmake)
  arch=${name##*-}
  for language in C CXX; do
    options=(-DCONSUMER_LANGUAGE=$language)
    case "$name" in
      toolchain-mingw-gcc-*) links=yes ;;
      *) links=no options+=(-DCMAKE_${language}_COMPILER_WORKS=ON) ;;
    esac
    dir=$work/user-$name-$language
    set +e
    out=$(cmake -S "$here/../package" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$file" "${options[@]}" \
      -Dzeruviva_DIR="$work/installed/lib/cmake/zeruviva" 2>&1)
    status=$?
    set -e
    what="a $language host of $name"
    if [ "$arch" = "${own[$preset]}" ]; then
      [ "$status" -eq 0 ] || fail "$what does not take its own package: $out"
      if [ "$links" = yes ]; then
        out=$(cmake --build "$dir" 2>&1) || fail "$what does not link against its package: $out"
      fi
    else
      [ "$status" -ne 0 ] && grep -qE "zeruviva package is for ${own[$preset]} Windows; the project builds for $arch|[0-9]+bit" <<< "$out" ||
        fail "the $preset package is not refused by $what, with its message: $out"
    fi
    held "$what: $([ "$arch" = "${own[$preset]}" ] && echo taken || echo refused)"
  done
done
held "the $preset package is found by its own architecture and refused by the others, with a toolchain file that names the processor, with one that does not, and with a host author's own, in C and in C++"
checks_end
