#!/usr/bin/env bash
# An installer made as docs/hosts.md says to author it lets the newest zeruviva.dll stay:
# - msi: made with wixl, which leaves the File table's Version empty (an unversioned file,
#   which any later package overwrites), and msibuild, which sets it to the DLL's file
#   version; installed with Wine's msiexec;
# - nsis: made with makensis, whose Library.nsh InstallLib compares the file versions.
# Hosts' installers install the one shared DLL in turn, each a copy of this build's with a
# version of its own, but for this build's DLL itself: 1.0.0, then 1.0.1, which replaces it,
# then this build's (VERSION), which replaces that, then 0.9.0, which must not replace it.
# In a Wine prefix of its own, made fresh.
#
#   check-installer-version.sh DLL PYTHON VERSION msi|nsis
set -euo pipefail
source "$(dirname "$0")/../../tools/shell-checks.sh"
dll=$1 python=$2 version=$3 kind=$4
work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEARCH=win32 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winebrowser.exe=d"
unset DISPLAY WAYLAND_DISPLAY
at_exit 'wineserver -k 2>/dev/null || true; rm -rf "$work"'

# The file version of DLL, or with VERSION given, a copy at COPY that has that one.
file_version() {  # file_version DLL [COPY VERSION]
  "$python" - "$@" << 'PY'
import struct, sys
data = bytearray(open(sys.argv[1], "rb").read())
at = data.find(struct.pack("<I", 0xFEEF04BD))  # VS_FIXEDFILEINFO's signature
if len(sys.argv) > 2:
    a, b, c = (int(part) for part in sys.argv[3].split("."))
    struct.pack_into("<IIII", data, at + 8, (a << 16) | b, c << 16, (a << 16) | b, c << 16)
    open(sys.argv[2], "wb").write(bytes(data))
else:
    ms, ls = struct.unpack_from("<II", data, at + 8)
    print("%d.%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF))
PY
}

# Each host's package: a product of its own, the DLL in one shared component.
msi_package() {  # msi_package VERSION
  local version=$1
  cat > "$work/$version/host.wxs" << WXS
<?xml version="1.0" encoding="utf-8"?>
<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">
  <Product Id="*" Name="Host $version" Language="1033" Version="$version" Manufacturer="Host"
           UpgradeCode="9B9E7F2A-1C3D-4E5F-8A7B-6C5D4E3F2A1B">
    <Package InstallerVersion="200" Compressed="yes" InstallScope="perMachine"/>
    <Media Id="1" Cabinet="host.cab" EmbedCab="yes"/>
    <Directory Id="TARGETDIR" Name="SourceDir">
      <Directory Id="ProgramFilesFolder">
        <Directory Id="INSTALLDIR" Name="Host">
          <Component Id="zeruviva" Guid="5E6F7A8B-9C0D-4E1F-A2B3-C4D5E6F7A8B9">
            <File Id="zeruviva.dll" Name="zeruviva.dll" Source="zeruviva.dll" KeyPath="yes"/>
          </Component>
        </Directory>
      </Directory>
    </Directory>
    <Feature Id="Main" Level="1"><ComponentRef Id="zeruviva"/></Feature>
  </Product>
</Wix>
WXS
  (cd "$work/$version" && wixl -o host.msi host.wxs > /dev/null)
  local stamped
  stamped=$(file_version "$work/$version/zeruviva.dll")
  msibuild "$work/$version/host.msi" -q "UPDATE \`File\` SET \`Version\` = '$stamped' WHERE \`File\` = 'zeruviva.dll'"
  run=(msiexec /i "$work/$version/host.msi" /qn)
}

# Each host's installer: the DLL installed as a shared library by InstallLib, which upgrades
# it only with a newer file version.
nsis_package() {  # nsis_package VERSION
  local version=$1
  cat > "$work/$version/host.nsi" << NSI
Unicode true
Name "Host $version"
OutFile host.exe
InstallDir "\$PROGRAMFILES\Host"
RequestExecutionLevel admin
!include Library.nsh
Section
  SetOutPath "\$INSTDIR"
  !insertmacro InstallLib DLL SHARED NOREBOOT_NOTPROTECTED zeruviva.dll "\$INSTDIR\zeruviva.dll" "\$INSTDIR"
SectionEnd
NSI
  (cd "$work/$version" && makensis -V2 host.nsi > /dev/null)
  run=("$work/$version/host.exe" /S)
}

# The installer of VERSION, for a copy of the DLL with that version ("this": the DLL itself).
installer() {  # installer VERSION: the command line that runs it in run
  local version=$1
  mkdir -p "$work/$version"
  if [ "$version" = this ]; then
    cp "$dll" "$work/$version/zeruviva.dll"
  else
    file_version "$dll" "$work/$version/zeruviva.dll" "$version"
  fi
  "${kind}_package" "$version"
}

installed() { file_version "$WINEPREFIX/drive_c/Program Files/Host/zeruviva.dll"; }

[ "$(file_version "$dll")" = "$version.0" ] || fail "the DLL says $(file_version "$dll"), the build $version"
wineboot -i > /dev/null 2>&1
for each in 1.0.0 1.0.1 this 0.9.0; do
  installer "$each"
  wine "${run[@]}" > /dev/null 2>&1 || fail "the $each $kind installer did not install"
  wineserver -w
  case $each in
    1.0.0|1.0.1) [ "$(installed)" = "$each.0" ] || fail "after the $each $kind installer the DLL is $(installed)" ;;
    this) cmp -s "$dll" "$WINEPREFIX/drive_c/Program Files/Host/zeruviva.dll" ||
      fail "the $version $kind installer did not replace the 1.0.1 DLL: it is $(installed)" ;;
    0.9.0) cmp -s "$dll" "$WINEPREFIX/drive_c/Program Files/Host/zeruviva.dll" ||
      fail "the 0.9.0 $kind installer replaced the $version DLL: it is $(installed)" ;;
  esac
  held "after the $each $kind installer the DLL is $(installed)"
done
held "$kind installers keep the newest DLL: 1.0.1 replaced 1.0.0, $version replaced 1.0.1, 0.9.0 left $version in place"
checks_end
