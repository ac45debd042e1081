#!/usr/bin/env bash
# zeruviva-check --system puts back the Windows directory's tavo.ini as it was, its bytes and
# its modification time, whatever became of the DLL: a tavo.ini of known bytes and an old
# time is laid down, the check run with --system (on the DLL named, a faulty one among
# them), and the file compared after.
#
#   check-system-restores.sh PREFIX COMMAND...
set -uo pipefail
prefix=$1
shift
settings=$prefix/drive_c/windows/tavo.ini
printf '[help]\r\npdfs=C:\\zv-vendor-manuals\r\n' > "$settings"
touch -d '2001-02-03 04:05:06' "$settings"
before=$(md5sum < "$settings")
"$@" > /dev/null 2>&1
code=$?
after=$(md5sum < "$settings" 2> /dev/null)
time=$(stat -c %Y "$settings" 2> /dev/null)
rm -f "$settings"
[ "$code" -ne 2 ] || { echo "check-system-restores.sh: the check did not run (exit code 2)" >&2; exit 1; }
[ "$before" = "$after" ] || { echo "check-system-restores.sh: tavo.ini's bytes are not put back" >&2; exit 1; }
[ "$time" = "$(date -d '2001-02-03 04:05:06' +%s)" ] ||
  { echo "check-system-restores.sh: tavo.ini's time is not put back: $time" >&2; exit 1; }
echo "tavo.ini put back, bytes and time (the check's exit code $code)"
