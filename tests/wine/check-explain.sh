#!/usr/bin/env bash
# launchpdf.exe --explain under Wine: the Windows directory's tavo.ini, the verdicts and
# their exit codes, and the program the shell would start for ".pdf" (the recorder viewer
# registered in the prefix). It opens nothing: the viewer would leave its record.
#
#   check-explain.sh PREFIX ARCH LAUNCHPDF_EXE VIEWER_EXE HOLD_FILE_EXE
set -euo pipefail
prefix=$1 arch=$2 launchpdf=$3 viewer=$4 hold=$5
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../tools/shell-checks.sh"
run() { bash "$here/../../tools/wine-run.sh" "$prefix" "$arch" "$@"; }
out=$output
seen=$(mktemp)  # every explanation, for the docs' quotes
windows="$prefix/drive_c/windows"
at_exit 'rm -f "$seen" "$windows/tavo.ini"; rm -rf "$prefix/drive_c/zvexplain" "$prefix/drive_c/Host" "$prefix/drive_c/Manuals" "$prefix/drive_c/Viewer"'

launch() {  # launch CODE ARGS...: launchpdf.exe ARGS must exit with CODE
  local code=$1
  shift
  expect --merged "$code" run "$launchpdf" "$@"
  cat "$out" >> "$seen"
}

rm -f "$windows/tavo.ini"
launch 1 --explain guide.pdf
version=$(sed -n 's/^0\. library: the decision of zeruviva \([0-9.]*\), linked into launchpdf.*/\1/p' "$out")
[ -n "$version" ] || fail "the linked library's version is not told"
grep -qF "zeruviva.dll, version $version" "$out" || fail "the DLL beside it and its version are not told"
! grep -qF 'not this version' "$out" || fail "the same version is said to differ"
# Beside a zeruviva.dll of another version (a system DLL of Wine's in its place), it says so.
other=$(mktemp -d)
cp "$launchpdf" "$other/"
cp "$windows/system32/version.dll" "$other/zeruviva.dll"
set +e
run "$other/$(basename "$launchpdf")" --explain guide.pdf > "$out" 2>&1
set -e
rm -rf "$other"
grep -qF 'which is not this version: a host may act otherwise' "$out" || fail "another version beside is not told"
# Beside a zeruviva.dll that a host cannot load, each cause is its own exit code; a DLL that
# differs only in the fourth part of its version is another version.
dll=$(dirname "$launchpdf")/zeruviva.dll
patch() {  # patch FILE WHAT: the PE's machine made ARM64's (or x64's on ARM64), the version
  # fourth part 7, another build, no build, an import of a DLL that is not there, the export renamed
  python3 - "$1" "$2" <<'PY'
import struct, sys
path, what = sys.argv[1], sys.argv[2]
data = bytearray(open(path, 'rb').read())
if what == 'machine':
    pe = struct.unpack_from('<I', data, 0x3c)[0]
    machine = struct.unpack_from('<H', data, pe + 4)[0]
    struct.pack_into('<H', data, pe + 4, 0x8664 if machine == 0xaa64 else 0xaa64)
elif what == 'version':
    info = data.index(bytes.fromhex('bd04effe'))
    struct.pack_into('<H', data, info + 12, 7)
elif what in ('build', 'nobuild'):
    key = 'Build'.encode('utf-16-le') + b'\0\0'
    at = data.index(key)
    if what == 'nobuild':
        data[at:at + 10] = 'Bxild'.encode('utf-16-le')
    else:
        value = at + len(key)
        while data[value] == 0:
            value += 1
        data[value] = ord('z')
elif what == 'import':
    at = data.lower().index(b'user32.dll')
    data[at:at + 10] = b'zvgone.dll'
elif what == 'export':
    at = data.index(b'LaunchPDF\0')
    data[at:at + 9] = b'LaunchPDX'

open(path, 'wb').write(data)
PY
}
beside() {  # beside CODE SAID: --explain of a launchpdf.exe with $other's zeruviva.dll beside
  set +e
  run "$other/$(basename "$launchpdf")" --explain guide.pdf > "$out" 2>&1
  local status=$?
  set -e
  cat "$out" >> "$seen"
  [ "$status" -eq "$1" ] || fail "beside $(ls "$other"): exit $status, not $1"
  grep -qF -- "$2" "$out" || fail "beside $(ls "$other"), --explain does not say: $2"
}
other=$(mktemp -d)
cp "$launchpdf" "$other/"
beside 6 "zeruviva.dll, which is not there: it cannot load it"
printf 'MZ, but no library\r\n' > "$other/zeruviva.dll"
beside 8 "zeruviva.dll, which is not a library: it cannot load it"
cp "$launchpdf" "$other/zeruviva.dll"   # an image, but a program's
beside 8 "zeruviva.dll, which is not a library: it cannot load it"
cp "$dll" "$other/zeruviva.dll"
patch "$other/zeruviva.dll" machine
beside 7 "zeruviva.dll, which is built for"
cp "$dll" "$other/zeruviva.dll"
patch "$other/zeruviva.dll" version
beside 1 ", version ${version%.*}.7, which is not this version: a host may act otherwise"
# The same version of another build, or of one that names none (the first 1.0.0 names none).
cp "$dll" "$other/zeruviva.dll"
patch "$other/zeruviva.dll" build
beside 1 ", which is not launchpdf's build"
cp "$dll" "$other/zeruviva.dll"
patch "$other/zeruviva.dll" nobuild
beside 1 ", which names no build: it may be another build of this version"
# Loaded as a host loads it: an import that is not there, LaunchPDF found by ordinal alone.
cp "$dll" "$other/zeruviva.dll"
patch "$other/zeruviva.dll" import
beside 10 "zeruviva.dll, which the loader refuses with error 126"
cp "$dll" "$other/zeruviva.dll"
patch "$other/zeruviva.dll" export
beside 10 "zeruviva.dll, which has no LaunchPDF by name: a host that looks it up so cannot call it"
rm -rf "$other"
# An explanation that cannot be written is not one.
set +e
run "$launchpdf" --explain guide.pdf > /dev/full 2> /dev/null
status=$?
set -e
[ "$status" -eq 9 ] || fail "--explain into a full device: exit $status, not 9"
grep -qi 'settings file: C:\\windows\\tavo.ini (not there)' "$out" || fail "the Windows directory's tavo.ini is not named"
mkdir -p "$prefix/drive_c/zvexplain"
printf '%%PDF-1.4\n' > "$prefix/drive_c/zvexplain/guide.pdf"
printf '[help]\r\npdfs=C:\\zvexplain\r\n' > "$windows/tavo.ini"
touch -d '+10 seconds' "$windows/tavo.ini"
launch 2 --explain absent.pdf
grep -qF 'the box [ZeruViva Error] "The PDF file "C:\zvexplain\absent.pdf" does not exist.' "$out" || fail "no missing-file box"
run --register-viewer "$viewer" "$launchpdf" --version > /dev/null
launch 0 --explain guide.pdf
grep -qF "it starts" "$out" || fail "the associated program is not named"
grep -qi 'viewer_recorder.exe' "$out" || fail "not the registered viewer"
launch 0 --explain --json guide.pdf
grep -q '"verdict":"open"' "$out" || fail "JSON"
# A trailing dot or blank is the platform's to drop: the shell opens the manual in its
# viewer, and --explain names that viewer; a trailing separator leaves the shell no file.
for name in 'guide.pdf.' 'guide.pdf '; do
  launch 0 --explain "$name"
  grep -qi 'it starts .*viewer_recorder.exe' "$out" || fail "'$name': the viewer is not named"
done
launch 3 --explain 'guide.pdf\'
grep -qF 'the shell finds no file at a path that ends in a separator' "$out" || fail "a trailing separator"
# A program among the manuals is run by the shell, not opened; a type whose application is
# gone opens nothing.
printf '@echo off\r\n' > "$prefix/drive_c/zvexplain/run.bat"
printf 'MZ\r\n' > "$prefix/drive_c/zvexplain/tool.exe"
printf 'stale\r\n' > "$prefix/drive_c/zvexplain/guide.stale"
printf 'MZ\r\n' > "$prefix/drive_c/zvexplain/old.pif"
for name in run.bat tool.exe RUN.BAT old.pif; do
  launch 5 --explain "$name"
  grep -qiF "the file is a program, which the shell runs itself (.${name##*.} files are run, not opened)" "$out" || fail "'$name' is not told as a program"
done
# The shell resolves an association's command itself: a program named without a path or
# ".exe", an expandable path, an unquoted path with a blank.
mkdir -p "$prefix/drive_c/zv app"
printf 'MZ\r\n' > "$windows/zvhexview.exe"
printf 'MZ\r\n' > "$prefix/drive_c/zv app/viewer.exe"
# The registry view of the architecture's programs: a bare `wine reg` writes the 32-bit one.
view=()
[ "$arch" = win32 ] || view=(/reg:64)
reg() { WINEPREFIX=$prefix WINEDEBUG=-all wine reg "$@" "${view[@]}" > /dev/null 2>&1 || true; }
while IFS='|' read -r type type_ command said; do
  printf 'x\r\n' > "$prefix/drive_c/zvexplain/guide.$type"
  reg add "HKCR\\.$type" /ve /d "Zv$type.Document" /f
  reg add "HKCR\\Zv$type.Document\\shell\\open\\command" /ve /t "$type_" /d "$command" /f
  launch 0 --explain "guide.$type"
  grep -qiF -- "it starts $said" "$out" || fail "the association $command: not $said"
done <<'ROWS'
zvbare|REG_SZ|zvhexview "%1"|C:\windows\zvhexview.exe
zvexp|REG_EXPAND_SZ|"%SystemRoot%\zvhexview.exe" "%1"|C:\windows\zvhexview.exe
zvblank|REG_SZ|C:\zv app\viewer.exe %1|C:\zv app\viewer.exe
ROWS
WINEPREFIX=$prefix WINEDEBUG=-all wine reg add 'HKCR\.stale' /ve /d ZvStale.Document /f > /dev/null 2>&1 || true
WINEPREFIX=$prefix WINEDEBUG=-all wine reg add 'HKCR\ZvStale.Document\shell\open\command' /ve /d '"C:\zv-gone\viewer.exe" "%1"' /f > /dev/null 2>&1 || true
launch 3 --explain guide.stale
grep -qF 'the application associated with the file'"'"'s type, C:\zv-gone\viewer.exe, is not there: the shell opens nothing' "$out" || fail "a stale association"
# A climb back into the directory in another letter case leaves it.
launch 2 --explain '..\ZVEXPLAIN\guide.pdf'
grep -qF 'it comes back into it in another letter case, and letter case counts' "$out" || fail "the letter case is not told"
launch 2 --explain --json '..\ZVEXPLAIN\guide.pdf'
grep -qF '"status":"comes back in another letter case"' "$out" || fail "JSON of the letter case"
# Beyond ASCII too, as the platform folds letter case (Ü, 0xDC in 1252, is ü's capital).
mkdir -p "$prefix/drive_c/Handbücher"
printf '%%PDF-1.4\n' > "$prefix/drive_c/Handbücher/guide.pdf"
printf '[help]\r\npdfs=C:\\Handb\xfccher\r\n' > "$windows/tavo.ini"
touch -d '+20 seconds' "$windows/tavo.ini"
launch 2 --explain '..\HANDBÜCHER\guide.pdf'
grep -qF 'it comes back into it in another letter case, and letter case counts' "$out" || fail "the letter case beyond ASCII is not told"
rm -rf "$prefix/drive_c/Handbücher"
# A settings file another program holds open without sharing cannot be read: told so.
printf '[help]\r\npdfs=C:\\zvexplain\r\n' > "$windows/tavo.ini"
touch -d '+30 seconds' "$windows/tavo.ini"
fifo=$(mktemp -u) held=$(mktemp)
mkfifo "$fifo"
run "$hold" 'C:\windows\tavo.ini' < "$fifo" > "$held" 2>&1 &
holder=$!
exec {feed}> "$fifo"
until grep -q held "$held" || ! kill -0 "$holder" 2> /dev/null; do sleep 0.2; done
launch 1 --explain guide.pdf
exec {feed}>&-
wait "$holder" || true
rm -f "$fifo" "$held"
grep -qF 'tavo.ini (exists, but cannot be read: error 32' "$out" || fail "a held settings file is not told unreadable"
grep -qF 'missing (the file could not be read: error 32' "$out" || fail "a held settings file's setting"
# A section the registry maps elsewhere is read there, not in the file.
mapping='HKLM\Software\Microsoft\Windows NT\CurrentVersion\IniFileMapping\tavo.ini'
reg add "$mapping" /v help /d 'SYS:ZvVendor\Help' /f
WINEPREFIX=$prefix wineserver -w
launch 1 --explain guide.pdf
grep -qF 'settings file: the registry key HKLM\SOFTWARE\ZvVendor\Help, to which the platform maps [help] of tavo.ini' "$out" || fail "the mapping is not told"
grep -qF 'missing (no value in the registry' "$out" || fail "the mapped key without pdfs"
reg add 'HKLM\Software\ZvVendor\Help' /v pdfs /d 'C:\zvexplain' /f
WINEPREFIX=$prefix wineserver -w
launch 0 --explain guide.pdf
grep -qF '"C:\zvexplain", 12 characters' "$out" || fail "the mapped value"
reg delete "$mapping" /f
reg delete 'HKLM\Software\ZvVendor' /f
WINEPREFIX=$prefix wineserver -w
# A [help] the lookup reads nothing in is told from a missing one, by the platform's own
# section queries.
stamp=100
while IFS='|' read -r settings said; do
  printf "$settings" > "$windows/tavo.ini"
  touch -d "+$((stamp += 2)) seconds" "$windows/tavo.ini"
  launch 1 --explain guide.pdf
  grep -qF -- "$said" "$out" || fail "for settings '$settings' --explain does not say: $said"
done <<'ROWS'
[help]\r\n|missing (empty section: [help] is there, with no line the lookup reads)
[help]\r\n;pdfs=C:\\zvexplain\r\n|missing (empty section: [help] is there, with no line the lookup reads)
[help]\r\npdfs\r\n|missing (no equals sign: the line pdfs in [help] has no '=')
pdfs=C:\\zvexplain\r\n[help]\r\n|missing (empty section: [help] is there, with no line the lookup reads)
[help]\r\n[help]\r\npdfs=C:\\zvexplain\r\n|the file has 2 [help] sections, and the lookup reads only the first
[help]\r\nother=x\r\n|missing (no key: [help] is there, without pdfs)
[other]\r\npdfs=x\r\n|missing (no section: the file has no [help])
[help]\r\npdfs=none\r\n|exactly "none", which means not configured
ROWS
# The forms of the value, as the platform reads them.
value() { printf '[help]\r\npdfs=%s\r\n' "$1" > "$windows/tavo.ini"; touch -d "+$((stamp += 2)) seconds" "$windows/tavo.ini"; }
stamp=140
value 'C:zvexplain'
launch 0 --explain guide.pdf
grep -qF "relative to drive C:'s own current directory" "$out" || fail "a drive-relative value"
value '\\zv-no-server\docs'
launch 2 --explain guide.pdf
grep -qF 'normalised, a network path' "$out" || fail "a network value"
value '\\?\C:\zvexplain'
launch 0 --explain guide.pdf
grep -qF "normalised, a local path in the platform's device form" "$out" || fail "a device-form value"
value 'C:\zvexplain'
launch 0 --explain guide.pdf
grep -qF 'normalised, an absolute path' "$out" || fail "an absolute value"
value '\zvexplain'
launch 2 --explain guide.pdf   # the current drive is Wine's Z:, the Linux side
grep -qF 'normalised, from the root of the current drive' "$out" || fail "a root-relative value"
value ''
launch 2 --explain zv-no-such-manual.pdf
grep -qF 'empty: the manual is looked for in the root of the current drive' "$out" || fail "the empty value"
# A directory of 254 characters: its manual's full path, 264, is there but longer than the
# shell opens.
long="zvexplain\\$(head -c 120 /dev/zero | tr '\0' a)\\$(head -c 120 /dev/zero | tr '\0' b)"
mkdir -p "$prefix/drive_c/${long//\\//}"
printf '%%PDF-1.4\n' > "$prefix/drive_c/${long//\\//}/guide.pdf"
value "C:\\$long"
launch 2 --explain guide.pdf
grep -qF "the shell opens no path of 256 characters or more" "$out" || fail "the long path is not told as longer than the shell opens"
launch 2 --explain --json guide.pdf
grep -qF '"status":"longer than the shell opens"' "$out" || fail "JSON calls the long path something else"
# The per-user copy of the settings is a 32-bit host's only.
local_app=$prefix/drive_c/users/$(id -un)/AppData/Local
mkdir -p "$local_app/VirtualStore/windows"
printf '[help]\r\npdfs=C:\\elsewhere\r\n' > "$local_app/VirtualStore/windows/tavo.ini"
value 'C:\zvexplain'
launch 0 --explain guide.pdf
if [ "$arch" = win32 ]; then
  grep -qF 'a per-user copy exists at' "$out" || fail "the x86 VirtualStore copy is not told"
  grep -qF ': Windows Vista and later give a 32-bit host without a manifest that copy in place of this file' "$out" || fail "the VirtualStore copy is told as fact"
else
  ! grep -qF 'per-user copy' "$out" || fail "a 64-bit process is never virtualised, yet the copy is told"
fi
rm -rf "$local_app/VirtualStore"
# The cases the docs quote, in the folders they name: a host folder with launchpdf.exe and
# the DLL in it, C:\Manuals beside a C:\Viewer.
mkdir -p "$prefix/drive_c/Host/Manuals" "$prefix/drive_c/Manuals" "$prefix/drive_c/Viewer"
cp "$launchpdf" "$(dirname "$launchpdf")/zeruviva.dll" "$prefix/drive_c/Host/"
value 'Manuals'
run --in "$prefix/drive_c/Host" "$prefix/drive_c/Host/$(basename "$launchpdf")" --explain "Setup Guide.pdf" >> "$seen" 2>&1 || true
printf '%%PDF-1.4\n' > "$prefix/drive_c/Manuals/guide.pdf"
printf 'notes\r\n' > "$prefix/drive_c/Manuals/notes.zvq"
printf 'MZ\r\n' > "$prefix/drive_c/Viewer/recorder.exe"
value 'C:\Manuals'
launch 2 --explain '..\Viewer\recorder.exe'
launch 2 --explain '..\MANUALS\guide.pdf'
launch 3 --explain notes.zvq
launch 2 --explain '%WINDIR%.pdf'
launch 2 --explain ''
# A name that is a folder in the directory, with and without its trailing separator.
mkdir -p "$prefix/drive_c/Manuals/Old"
launch 2 --explain 'Old'
launch 2 --explain 'Old\'
value "$(head -c 1500 /dev/zero | tr '\0' v)"
launch 2 --explain guide.pdf
value "C:\\$(head -c 300 /dev/zero | tr '\0' d)"
launch 2 --explain guide.pdf
[ ! -e "$prefix/drive_c/zvtest/viewer.txt" ] || fail "--explain started the viewer"
# Every line the docs quote is one printed here; the x86 run has them all (the per-user copy
# is a 32-bit host's only).
if [ "$arch" = win32 ]; then
  python3 "$here/../check-explain-docs.py" "$seen" "$here/../../README.md" "$here/../../docs/troubleshooting.md" ||
    fail "a line the docs quote is not printed"
fi
held "launchpdf.exe --explain: the Windows directory, each verdict, the associated program, the value's forms, trailing dots, blanks and separators, a path too long, the per-user copy"
checks_end
