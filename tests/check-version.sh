#!/usr/bin/env bash
# The version is the project's (project(VERSION) in the top-level CMakeLists.txt) wherever
# the tree writes it out by hand: the CHANGELOG's first heading is this release, with its
# date, and every archive name the docs give is this version's. What a build writes
# (the version resource, the package's version file, the archive names, launchpdf
# --version, --explain, zeruviva-check) is made from the project's version itself.
#
#   check-version.sh VERSION SOURCE_DIR
set -euo pipefail
source "$(dirname "$0")/../tools/shell-checks.sh"
version=$1 source=$2
first=$(grep -m1 '^## ' "$source/CHANGELOG.md")
[[ "$first" =~ ^"## $version - "[0-9]{4}-[0-9]{2}-[0-9]{2}$ ]] ||
  fail "the CHANGELOG's first heading is \"$first\", not \"## $version - DATE\""
held "the CHANGELOG's first heading is $version's"
while IFS= read -r said; do
  [ "$said" = "zeruviva-$version-" ] || fail "an archive is named $said... in: $(grep -rlF -- "$said" "$source/README.md" "$source/docs")"
done < <(grep -rhoE 'zeruviva-[0-9]+\.[0-9]+\.[0-9]+-' "$source/README.md" "$source/docs" | sort -u)
# The versions the docs say a DLL of this release has.
while IFS= read -r said; do
  [ "$said" = "($version.0 for zeruviva $version)" ] || [ "$said" = "version resource ($version)" ] ||
    fail "the docs say $said, not this release's $version"
done < <(grep -rhoE '\([0-9.]+ for zeruviva [0-9.]+\)|version resource \([0-9.]+\)' "$source/README.md" "$source/docs" | sort -u)
held "the CHANGELOG and the docs name version $version"
checks_end
