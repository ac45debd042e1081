#!/bin/sh
# The shared library exports LaunchPDF alone and needs only the C library.
set -eu
lib=$1
exports=$(nm -D --defined-only "$lib" | awk '{print $3}' | sort)
if [ "$exports" != "LaunchPDF" ]; then
  echo "exported symbols: $exports"; exit 1
fi
needed=$(objdump -p "$lib" | awk '/NEEDED/ {print $2}' | sort | tr '\n' ' ')
case "$needed" in
  "libc.so.6 ") ;;
  *) echo "needed libraries: $needed"; exit 1 ;;
esac
echo "exports: $exports; needs: $needed"
