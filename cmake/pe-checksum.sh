#!/usr/bin/env bash
# Writes the PE checksum into an image's optional header, as the loader of a driver, and
# many reviewers' tools, verify it: the file's 16-bit words summed with end-around carry,
# the checksum field itself counted as zero, folded to 16 bits, plus the file's length.
#
#   pe-checksum.sh IMAGE
set -euo pipefail
image=$1
size=$(stat -c %s "$image")
pe=$(od -An -v -tu4 -j 60 -N 4 "$image" | tr -d ' ')
field=$((pe + 24 + 64))  # the CheckSum field of the optional header, PE32 and PE32+ alike
sum=$(od -An -v -tu2 "$image" | awk -v skip=$((field / 2)) '
  { for (i = 1; i <= NF; i++) { if (n != skip && n != skip + 1) { s += $i; s = (s % 65536) + int(s / 65536) } n++ } }
  END { s = (s % 65536) + int(s / 65536); print s }')
checksum=$((sum + size))
printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((checksum & 255)) $(((checksum >> 8) & 255)) \
  $(((checksum >> 16) & 255)) $(((checksum >> 24) & 255)))" |
  dd of="$image" bs=1 seek="$field" conv=notrunc status=none
