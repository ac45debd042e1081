#!/usr/bin/env bash
# Runs a Windows program under Wine in the test run's own prefix, 32-bit (win32), 64-bit
# (win64) or ARM64 (arm64: Debian's Wine for arm64, unpacked by tools/install-deps and run
# through qemu-user-static).
#
#   wine-run.sh PREFIX ARCH --fresh                      make the prefix anew
#   wine-run.sh PREFIX ARCH --stop                       end this prefix's Wine server
#   wine-run.sh PREFIX ARCH [--register-viewer EXE] [--in DIR] PROGRAM [ARGS...]
#   wine-run.sh PREFIX ARCH --copy-of BOOTED COMMAND...    run COMMAND in a copy of BOOTED
#
# --copy-of makes PREFIX anew as a copy of BOOTED, a prefix made with --fresh, runs the Unix
# COMMAND (which runs its Windows programs with wine-run.sh PREFIX), and ends PREFIX's Wine
# server when COMMAND returns, with COMMAND's status: a test in a prefix of its own without
# a wineboot of its own. The system's libraries, which nothing writes, are linked, not
# copied.
#
# With --code-page N LOCALE right after ARCH every step runs in the Unix locale LOCALE.UTF-8
# (ja_JP for 932, say), whose ANSI code page Wine makes N, compiled with --fresh beside the
# prefix: the prefix takes its code page from that locale at wineboot and after. The program
# finds the code page it was meant to run in in ZERUVIVA_CODE_PAGE.
#
# --register-viewer makes EXE the program the shell opens ".pdf" documents with. PROGRAM
# runs in its own folder, or with --in in DIR.
# The browser bridge is off, so nothing the shell starts leaves the prefix, and without
# DISPLAY a message box returns at once instead of waiting for a click.
set -euo pipefail
prefix=$1
arch=$2
shift 2
locale=
if [ "${1:-}" = --code-page ]; then
  [ $# -ge 3 ] || { echo "wine-run.sh: --code-page needs a code page and its locale" >&2; exit 2; }
  export ZERUVIVA_CODE_PAGE=$2
  locale=$3
  shift 3
  locales=$prefix-locales
  # Exported once the locale is there: bash itself complains of one it cannot load.
  if [ "${1:-}" != --fresh ] && [ "${1:-}" != --copy-of ]; then export LOCPATH=$locales LANG=$locale.UTF-8 LC_ALL=$locale.UTF-8 2> /dev/null; fi
fi
# Wine's own messages are off, but for the channels ZERUVIVA_WINE_DEBUG names (WINEDEBUG's
# form: err+seh), for a test that reads what Wine reports.
export WINEPREFIX=$prefix WINEARCH=$arch WINEDEBUG=${ZERUVIVA_WINE_DEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml=;winebrowser.exe=d"
unset DISPLAY WAYLAND_DISPLAY
wine=wine
wineserver=wineserver
if [ "$arch" = arm64 ]; then
  source "$(dirname "$0")/wine-arm64.env"
  [ -x "$wine_arm64_loader" ] || { echo "wine-run.sh: no Wine for arm64 at $wine_arm64_root (tools/install-deps arm64)" >&2; exit 1; }
  export WINEARCH=win64 WINELOADER=$wine_arm64_loader WINESERVER=$wine_arm64_server
  wine=$wine_arm64_loader
  wineserver=$wine_arm64_server
fi

stop_server() { [ -d "$prefix" ] && "$wineserver" -k 2>/dev/null || true; }

if [ "${1:-}" = --copy-of ]; then
  booted=$2
  shift 2
  [ -f "$booted/system.reg" ] || { echo "wine-run.sh: $booted is not a booted prefix (--fresh)" >&2; exit 1; }
  stop_server
  rm -rf "$prefix"
  mkdir -p "$prefix"
  cp -al "$booted/." "$prefix/"
  windows=$prefix/drive_c/windows
  find "$prefix" -type f ! -path "$windows/system32/*" ! -path "$windows/syswow64/*" \
    ! -path "$windows/winsxs/*" -exec sh -c 'for f; do cp -p "$f" "$f.own" && mv -f "$f.own" "$f"; done' sh {} +
  if [ -n "$locale" ]; then rm -rf "$locales" && ln -s "$booted-locales" "$locales"; fi
  status=0
  "$@" || status=$?
  stop_server
  exit "$status"
fi

case "${1:-}" in
  --fresh)
    if [ -d "$prefix" ]; then "$wineserver" -k 2>/dev/null || true; rm -rf "$prefix"; fi
    if [ -n "$locale" ]; then
      rm -rf "$locales" && mkdir -p "$locales"
      localedef -i "$locale" -f UTF-8 "$locales/$locale.UTF-8" ||
        { echo "wine-run.sh: localedef could not compile $locale.UTF-8 (Debian's locales)" >&2; exit 1; }
      export LOCPATH=$locales LANG=$locale.UTF-8 LC_ALL=$locale.UTF-8 2> /dev/null
    fi
    "$wine" wineboot -i > /dev/null 2>&1
    "$wineserver" -w
    test -f "$prefix/system.reg" && echo "fresh prefix at $prefix"
    exit 0 ;;
  --stop)
    stop_server
    exit 0 ;;
  --register-viewer)
    viewer=$("$wine" winepath -w "$2")
    "$wine" reg add 'HKCR\.pdf' /ve /d ZvTest.Document /f > /dev/null
    "$wine" reg add 'HKCR\ZvTest.Document\shell\open\command' /ve /d "\"$viewer\" \"%1\"" /f > /dev/null
    shift 2 ;;
esac

if [ "${1:-}" = --in ]; then
  cd "$2"
  shift 2
else
  cd "$(dirname "$1")"
fi
exec "$wine" "$@"
