#!/usr/bin/env bash
# The scenes of downloads to the display and to the printer, for
# make-screens.sh: the host server SCREENS (a fresh demonstration database)
# for the display pictures of display_screens.exe, and the first page of
# SALES/CUSTOMER printed on the PDF printer (tools/pdf-printer) as
# printed-page.png.
#   TARN_BUILD=... download-scenes.sh start|page OUTPUT-FOLDER|stop
set -euo pipefail
export TARN_ROOT=$(cd "$(dirname "$0")/../.." && pwd)
source "$TARN_ROOT/tools/wine-env.sh"
export TARN_BUILD
fixture=$TARN_ROOT/tools/hostserver-fixture
printer=$TARN_ROOT/tools/pdf-printer/pdf-printer.sh

# The settings and log the batch run wrote are replaced by the saved ones.
put_back() {
  for f in TARN.INI TARNXFR.LOG; do
    rm -f "$TARN_WINDIR/$f"
    [ ! -f "$saved/$f" ] || cp -p "$saved/$f" "$TARN_WINDIR/"
  done
  rm -rf "$saved" "$WINEPREFIX/drive_c/TARNSHOT"
  "$printer" stop
}

page() {
  local output=$1 folder pdf
  "$printer" start >/dev/null
  # The batch run writes its settings and log: both are put back, also when
  # the run or the picture fails.
  saved=$(mktemp -d)
  for f in TARN.INI TARNXFR.LOG; do [ ! -f "$TARN_WINDIR/$f" ] || cp -p "$TARN_WINDIR/$f" "$saved/"; done
  trap put_back EXIT
  folder=$(cat "$TARN_BUILD/fixtures/pdf-printer/folder")
  mkdir -p "$WINEPREFIX/drive_c/TARNSHOT"
  rm -f "$folder"/*Tarnview_Transfer*.pdf
  printf 'TRTOPC\r\nCustomers printed\r\nFROM        SALES/CUSTOMER\r\nSELECT      *\r\nWHERE\r\nORDER BY    CUSTNO\r\n2\r\n\r\n1311\r\n 8021 661\r\n\r\n12\r\nJOIN BY\r\nGROUP BY\r\nHAVING\r\nSYSTEM      SCREENS\r\nOPTIONS     2:-.HMSISO\r\n\x1a' \
    >"$WINEPREFIX/drive_c/TARNSHOT/PRINT.TTO"
  timeout 120 wine "$TARN_BUILD/win32/bin/TARNXFR.EXE" 'C:\TARNSHOT\PRINT.TTO' </dev/null >/dev/null 2>&1
  for _ in $(seq 300); do
    pdf=$(ls "$folder"/*Tarnview_Transfer*.pdf 2>/dev/null | head -1 || true)
    [ -n "$pdf" ] && tail -c 64 "$pdf" | grep -q '%%EOF' && break
    sleep 0.1
  done
  [ -n "$pdf" ] || { echo "download-scenes: the printer made no document" >&2; exit 1; }
  pdftoppm -png -r 60 -f 1 -l 1 -singlefile "$pdf" "$output/printed-page"
  rm -f "$pdf"
  echo "$output/printed-page.png"
}

case "${1:-}" in
  start) "$fixture" start SCREENS --user QUSER >/dev/null ;;
  page) page "$2" ;;
  stop) "$fixture" stop SCREENS >/dev/null ;;
  *) echo "usage: download-scenes.sh start|page OUTPUT-FOLDER|stop" >&2; exit 2 ;;
esac
