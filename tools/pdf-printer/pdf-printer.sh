#!/usr/bin/env bash
# The printer the printing tests print on: CUPS with the cups-pdf back end
# as printer PDF, the default printer, which Wine's PostScript driver
# reaches and names in WIN.INI ([windows] device=PDF,wineps.drv,CUPS:PDF).
# cups-pdf writes each document as a PDF into ~/PDF of the printing user;
# start names that folder in $TARN_BUILD/fixtures/pdf-printer/folder.
#   TARN_BUILD=... pdf-printer.sh start|stop
# start starts the CUPS scheduler unless it runs already, adds and enables
# the printer, and lets the Wine prefix take it up (Wine takes the system's
# printers into a prefix when a program there loads its spooler); stop ends
# the scheduler that start started.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export TARN_ROOT=$(cd "$here/../.." && pwd)
source "$TARN_ROOT/tools/wine-env.sh"
state=$TARN_BUILD/fixtures/pdf-printer
say() { printf 'pdf-printer: %s\n' "$*" >&2; }

running() { lpstat -r 2>/dev/null | grep -q 'is running'; }

start() {
  for tool in cupsd lpadmin lpstat pdftotext; do
    command -v "$tool" >/dev/null || { say "$tool is missing (packages cups printer-driver-cups-pdf poppler-utils)"; exit 1; }
  done
  mkdir -p "$state"
  if ! running; then
    setsid cupsd -f </dev/null >/dev/null 2>&1 &
    echo $! >"$state/cupsd.pid"
    for _ in $(seq 100); do running && break; sleep 0.1; done
    running || { say "the CUPS scheduler did not start"; exit 1; }
  fi
  if ! lpstat -p PDF >/dev/null 2>&1; then
    lpadmin -p PDF -v cups-pdf:/ -E -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd 2>/dev/null
  fi
  cupsenable PDF
  cupsaccept PDF
  lpstat -d 2>/dev/null | grep -q ': PDF$' || lpadmin -d PDF
  local entry
  entry=$(timeout 120 wine "$TARN_BUILD/win32/tests/printer_entry.exe" </dev/null 2>/dev/null | tr -d '\r' || true)
  [ -n "$entry" ] || { say "Wine names no printer in WIN.INI"; exit 1; }
  say "WIN.INI device=$entry"
  local home
  home=$(getent passwd "$(id -un)" | cut -d: -f6)
  echo "${home:-$HOME}/PDF" >"$state/folder"
}

stop() {
  [ -f "$state/cupsd.pid" ] || return 0
  kill "$(cat "$state/cupsd.pid")" 2>/dev/null || true
  rm -f "$state/cupsd.pid"
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  *) echo "usage: pdf-printer.sh start|stop" >&2; exit 2 ;;
esac
