#!/usr/bin/env bash
# The release is reproducible: the committed tree, cloned into two folders of different
# names, gives byte-identical archives (and so DLLs and PDBs) through release/make-release;
# the symbols archives hold what the main archives ship, in the symbol-store layout.
#
#   check-reproducible.sh REPOSITORY
set -euo pipefail
source "$(dirname "$0")/../tools/shell-checks.sh"
repository=$(cd "$1" && pwd)
work=$(mktemp -d)
at_exit 'rm -rf "$work"'
for folder in one a-folder-with-a-longer-name; do
  git clone -q "$repository" "$work/$folder"
  "$work/$folder/release/make-release" --output "$work/out-$folder" > /dev/null
done
diff -r "$work/out-one" "$work/out-a-folder-with-a-longer-name" || fail "two builds of one commit differ"
# Each symbols archive holds, in the symbol-store layout, the binaries of its archive and
# the PDBs their debug directories name.
out=$work/out-one
for arch in win32 win64 win-arm64; do
  main=$(ls "$out"/zeruviva-*-$arch.zip)
  symbols=${main%.zip}-symbols.zip
  [ -f "$symbols" ] || fail "no $(basename "$symbols")"
  mkdir -p "$work/u-$arch" "$work/s-$arch"
  (cd "$work/u-$arch" && unzip -q "$main")
  (cd "$work/s-$arch" && unzip -q "$symbols")
  for binary in zeruviva.dll zeruviva-check.exe launchpdf.exe; do
    [ "$arch" != win-arm64 ] || [ "$binary" != launchpdf.exe ] || continue  # none for ARM64
    stored=$(cd "$work/s-$arch" && ls -d */"$binary"/*/"$binary" 2>/dev/null)
    [ "$(wc -l <<< "$stored")" -eq 1 ] && [ -n "$stored" ] || fail "$arch: $binary is not in the symbol-store layout"
    cmp -s "$work/s-$arch/$stored" "$work/u-$arch"/*/bin/"$binary" ||
      fail "$arch: the symbols' $binary is not the one shipped"
    pdb=${binary%.*}.pdb
    [ "$(cd "$work/s-$arch" && ls -d */"$pdb"/*/"$pdb" | wc -l)" -eq 1 ] ||
      fail "$arch: $pdb is not in the symbol-store layout"
    ! ls "$work/u-$arch"/*/bin/*.pdb > /dev/null 2>&1 || fail "$arch: a PDB in the main archive"
  done
  # The archive's README links only to files the archive holds.
  root=$(ls -d "$work/u-$arch"/zeruviva-*)
  for doc in "$root/README.md" "$root"/docs/*.md; do
    for link in $(grep -o '](\([^)#]*\))' "$doc" | sed 's/^](//; s/)$//' | grep -v '://'); do
      [ -e "$(dirname "$doc")/$link" ] || fail "$arch: $(basename "$doc") links to $link, which the archive lacks"
    done
  done
  # The files the archive's README and docs name in it (bin/, lib/, include/, docs/) are there.
  for doc in "$root/README.md" "$root"/docs/*.md; do
    for named in $(grep -oE '`(bin|lib|include|docs)/[^` ]*`' "$doc" | tr -d '`' | sort -u); do
      [ -e "$root/$named" ] || fail "$arch: $(basename "$doc") names $named, which the archive lacks"
    done
  done
  held "$arch symbols: $(cd "$work/s-$arch" && find . -type f | sort | tr '\n' ' ')"
done
held "reproducible: $(cd "$work/out-one" && sha256sum ./*.zip | awk '{print $2, $1}' | tr '\n' ' ')"
checks_end
