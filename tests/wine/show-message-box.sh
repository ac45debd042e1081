#!/usr/bin/env bash
# Shows the missing-file message box for real under Xvfb, takes a screenshot of it, and
# dismisses it with the Return key; the host must then report LaunchPDF's 0.
#
#   show-message-box.sh PREFIX LAUNCHPDF_EXE SCREENSHOT_PNG
set -euo pipefail
source "$(dirname "$0")/../../tools/shell-checks.sh"
prefix=$1
launchpdf=$2
shot=$3
export WINEPREFIX=$prefix WINEARCH=win32 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winebrowser.exe=d"
# Without a window manager Wine draws the caption bar itself, as Windows does.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f > /dev/null 2>&1
# A Wine server started without a display, by that call or earlier tests, would keep this
# session's windows off the screen: let it end first.
wineserver -w
windows_dir="$prefix/drive_c/windows"
printf '[help]\r\npdfs=C:\\Manuals\r\n' > "$windows_dir/tavo.ini"
touch -d '+5 seconds' "$windows_dir/tavo.ini"
work=$(mktemp -d)
at_exit 'rm -rf "$work"; rm -f "$windows_dir/tavo.ini"; wineserver -k 2>/dev/null || true'

cat > "$work/session.sh" <<'INNER'
#!/usr/bin/env bash
set -euo pipefail
launchpdf=$1; shot=$2; out=$3
cd "$(dirname "$launchpdf")"
wine "$launchpdf" "Setup Guide.pdf" > "$out" 2>&1 &
host=$!
window=$(timeout 120 xdotool search --sync --name '^ZeruViva Error$' | head -n 1)
sleep 1  # let Wine finish painting the box
import -window root -crop "$(xdotool getwindowgeometry --shell "$window" |
  awk -F= '/WIDTH/{w=$2}/HEIGHT/{h=$2}/^X/{x=$2}/^Y/{y=$2}END{printf "%dx%d+%d+%d", w, h, x, y}')" \
  +repage "$shot"
xdotool windowfocus --sync "$window" key Return || xdotool key Return
for _ in $(seq 1 100); do kill -0 "$host" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$host" 2>/dev/null; then echo "the box did not close"; kill "$host"; exit 1; fi
wait "$host"
INNER
timeout 240 xvfb-run -a -s "-screen 0 1024x768x24" bash "$work/session.sh" "$launchpdf" "$shot" "$work/out" ||
  { cat "$work/out"; fail "the box was not shown, photographed and dismissed"; }
cat "$work/out"
grep -q 'returned 0' "$work/out" || fail "the host did not report LaunchPDF's 0"
[ -s "$shot" ] || fail "no screenshot"
held "screenshot: $shot"
checks_end
