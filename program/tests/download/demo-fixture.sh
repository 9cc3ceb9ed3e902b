#!/usr/bin/env bash
# What the printing and display tests need: the host server DLDEMO with a fresh
# demonstration database, and the PDF printer (tools/pdf-printer).
#   TARN_BUILD=... demo-fixture.sh start|stop
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
case "${1:-}" in
  start)
    "$root/tools/hostserver-fixture" start DLDEMO --user QUSER
    "$root/tools/pdf-printer/pdf-printer.sh" start ;;
  stop)
    status=0
    "$root/tools/pdf-printer/pdf-printer.sh" stop || status=1
    "$root/tools/hostserver-fixture" stop DLDEMO || status=1
    exit $status ;;
  *) echo "usage: demo-fixture.sh start|stop" >&2; exit 2 ;;
esac
