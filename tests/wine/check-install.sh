#!/usr/bin/env bash
# `cmake --install` puts what a host's build needs in place: the DLL, its import libraries
# for mingw and for the Microsoft toolchain, the module definition and the public header,
# launchpdf.exe with the licence notices of what it links, and the PDBs (under symbols/,
# which release/make-release packs into an archive of their own).
set -euo pipefail
source "$(dirname "$0")/../../tools/shell-checks.sh"
build=$1
dest=$(mktemp -d)
at_exit 'rm -rf "$dest"'
cmake --install "$build" --prefix "$dest" > /dev/null
for f in bin/zeruviva.dll lib/libzeruviva.dll.a lib/zeruviva.lib lib/zeruviva.def include/zeruviva.h \
    bin/launchpdf.exe bin/launchpdf-notices.txt symbols/zeruviva.pdb symbols/launchpdf.pdb lib/cmake/zeruviva/zeruvivaConfig.cmake lib/cmake/zeruviva/zeruvivaConfigVersion.cmake; do
  [ -f "$dest/$f" ] || { find "$dest" -type f; fail "missing after install: $f"; }
done
held "installed: $(cd "$dest" && find . -type f | sort | tr '\n' ' ')"
checks_end
