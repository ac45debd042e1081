#!/usr/bin/env bash
# The release is reproducible: the committed tree, cloned into two folders of different
# names, gives byte-identical archives (and so DLLs) through tools/make-release.
#
#   check-reproducible.sh REPOSITORY
set -euo pipefail
repository=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for folder in one a-folder-with-a-longer-name; do
  git clone -q "$repository" "$work/$folder"
  "$work/$folder/tools/make-release" --output "$work/out-$folder" > /dev/null
done
if ! diff -r "$work/out-one" "$work/out-a-folder-with-a-longer-name"; then
  echo "FAIL: two builds of one commit differ"
  exit 1
fi
echo "reproducible: $(cd "$work/out-one" && sha256sum ./*.zip | awk '{print $2, $1}' | tr '\n' ' ')"
