#!/usr/bin/env bash
# A picture of the progress dialog during a large download: DEMO/BIG
# (1000000 records) into a DIF file in batch mode (big.tto), from the host
# server of the download tests, under Xvfb with the prefix's graphics set to
# x11 and a Wine desktop (no window manager: the desktop draws the frames).
# The picture is taken SECONDS (default 2) after the start, into
# $TARN_BUILD/screenshots/progress-download.png. The prefix's settings and
# files are put back afterwards; not for use while the Windows-side tests run,
# which take turns with the same files.
#   TARN_BUILD=... program/tests/download/screenshot.sh [SECONDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export TARN_ROOT=$(cd "$here/../../.." && pwd)
source "$TARN_ROOT/tools/wine-env.sh"
export TARN_BUILD
wait_seconds=${1:-2}
picture=$TARN_BUILD/screenshots/progress-download.png

if [ "${TARN_SCREENSHOT_INSIDE:-}" = 1 ]; then
  # Under Xvfb: run the request, take the picture while it runs.
  wine "$TARN_BUILD/win32/bin/TARNXFR.EXE" 'C:\TARNDL\BIG.TTO' </dev/null >/dev/null 2>&1 &
  program=$!
  sleep "$wait_seconds"
  import -window root "$picture"
  wait "$program" || true
  exit 0
fi

tarn_wine_prefix
mkdir -p "$(dirname "$picture")" "$WINEPREFIX/drive_c/TARNDL"
saved=$(mktemp -d)
for f in TARN.INI TARNXFR.LOG; do [ -f "$TARN_WINDIR/$f" ] && cp -p "$TARN_WINDIR/$f" "$saved/"; done
restore() {
  wine reg delete 'HKCU\Software\Wine\Explorer' /v Desktop /f </dev/null >/dev/null 2>&1 || true
  wine reg delete 'HKCU\Software\Wine\Explorer\Desktops' /v Default /f </dev/null >/dev/null 2>&1 || true
  tarn_wine_graphics null
  "$here/hosts.sh" stop >/dev/null || true
  for f in TARN.INI TARNXFR.LOG; do
    rm -f "$TARN_WINDIR/$f"
    [ -f "$saved/$f" ] && cp -p "$saved/$f" "$TARN_WINDIR/"
  done
  rm -rf "$saved"
}
trap restore EXIT

"$here/hosts.sh" start >/dev/null
cp "$TARN_ROOT/tools/wine-windir/TARN.INI" "$TARN_WINDIR/TARN.INI"
"$TARN_ROOT/tools/request-file" "$here/big.tto" "$WINEPREFIX/drive_c/TARNDL/BIG.TTO"
wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /t REG_SZ /d Default /f </dev/null >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /t REG_SZ /d 800x600 /f </dev/null >/dev/null 2>&1
tarn_wine_graphics x11
rm -f "$picture"
TARN_SCREENSHOT_INSIDE=1 timeout 300 xvfb-run -a -s '-screen 0 800x600x24' "$0" "$wait_seconds"
[ -s "$picture" ] || { echo "screenshot.sh: no picture taken" >&2; exit 1; }
echo "$picture"
