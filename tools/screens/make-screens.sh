#!/usr/bin/env bash
# Pictures of TARNXFR for docs/screens/: the main window with each menu
# open and every request and option dialog filled with a realistic request,
# and the downloads to the display and the printer (download-scenes.sh).
# The driver dialog_screens (program/dialogs/tests/win32/screens.cpp) runs
# the program with the stand-in providers under Xvfb, with the prefix's
# graphics set to x11 and a Wine desktop (no window manager: the desktop
# draws the frames); for each picture it names the window's rectangle in
# NAME.ready and this script crops the screen to it. The prefix's settings
# are put back afterwards; not for use while the Windows-side tests run,
# which take turns with the same files.
#   TARN_BUILD=... tools/screens/make-screens.sh [OUTPUT-FOLDER]
set -euo pipefail
export TARN_ROOT=$(cd "$(dirname "$0")/../.." && pwd)
source "$TARN_ROOT/tools/wine-env.sh"
export TARN_BUILD
output=$(cd "${1:-$TARN_ROOT/docs/screens}" && pwd)
driver=$TARN_BUILD/win32/tests/dialog_screens.exe
exchange=$WINEPREFIX/drive_c/TARNSCREENS

# Runs one driver under Xvfb and takes each picture it asks for.
take_pictures() {
  TARN_SCREENS_DIR='C:\TARNSCREENS' wine "$1" </dev/null >>"$exchange/driver.log" 2>&1 &
  local program=$! ready name left top width height
  while kill -0 "$program" 2>/dev/null; do
    for ready in "$exchange"/*.ready; do
      [ -s "$ready" ] || continue
      name=$(basename "$ready" .ready)
      read -r left top width height <"$ready"
      import -window root -crop "${width}x${height}+${left}+${top}" +repage "$output/$name.png"
      rm -f "$ready"
      : >"$exchange/$name.taken"
      echo "$output/$name.png"
    done
    sleep 0.2
  done
  wait "$program"
}

if [ "${TARN_SCREENS_INSIDE:-}" = 1 ]; then
  # Under Xvfb: every driver (the dialogs', then display_screens' scenes).
  take_pictures "$driver"
  take_pictures "$TARN_BUILD/win32/tests/display_screens.exe"
  take_pictures "$TARN_BUILD/win32/tests/help_screens.exe"
  exit
fi

[ -x "$driver" ] || { echo "make-screens.sh: build first (./tarn build)" >&2; exit 1; }
tarn_wine_prefix
rm -rf "$exchange" && mkdir -p "$exchange" "$output"
# The caption buttons of Wine's frames are glyphs of its Marlett font.
marlett=/usr/share/wine/fonts/marlett.ttf
[ -f "$marlett" ] && [ ! -f "$TARN_WINDIR/Fonts/marlett.ttf" ] && cp "$marlett" "$TARN_WINDIR/Fonts/"
restore() {
  "$TARN_ROOT/tools/screens/download-scenes.sh" stop || true
  wine reg delete 'HKCU\Software\Wine\Explorer' /v Desktop /f </dev/null >/dev/null 2>&1 || true
  wine reg delete 'HKCU\Software\Wine\Explorer\Desktops' /v Default /f </dev/null >/dev/null 2>&1 || true
  tarn_wine_graphics null
  rm -rf "$exchange"
}
trap restore EXIT
source "$TARN_ROOT/tools/screens/host-scenes.sh"
wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /t REG_SZ /d Default /f </dev/null >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /t REG_SZ /d 800x600 /f </dev/null >/dev/null 2>&1
"$TARN_ROOT/tools/screens/download-scenes.sh" start
"$TARN_ROOT/tools/screens/download-scenes.sh" page "$output"
tarn_wine_graphics x11
TARN_SCREENS_INSIDE=1 timeout 300 xvfb-run -a -s '-screen 0 800x600x24' "$0" "$output" || {
  cat "$exchange/driver.log" >&2
  exit 1
}
