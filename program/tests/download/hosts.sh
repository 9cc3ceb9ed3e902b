#!/usr/bin/env bash
# Host servers for the download tests: one database, served twice.
#   DLHOST  level 0x1414: OPTIONS accepted, records with a null map
#   DLOLD   level 0x1300: OPTIONS refused, plain records
#   DLTLS   as DLHOST, over TLS (a certificate of the fixture's own CA)
# The database is the demonstration database with DEMO/BIG of 1000000
# records, for runs long enough to cancel, and DLTEST/SAMPLE loaded from
# sample.csv: one field of each kind the PC file writers treat differently.
#   TARN_BUILD=... hosts.sh start|stop
#   TARN_BUILD=... hosts.sh sample DB   adds DLTEST/SAMPLE to the database DB
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
: "${TARN_BUILD:?TARN_BUILD names the build folder}"
tarnhost=$TARN_BUILD/native/bin/tarnhost
fixture=$root/tools/hostserver-fixture
db=$TARN_BUILD/fixtures/download.db

# DLTEST/SAMPLE, loaded from sample.csv, into the database $1.
add_sample() {
  "$tarnhost" create-library --db "$1" DLTEST --text "Download tests"
  "$tarnhost" create-file --db "$1" DLTEST/SAMPLE --text "One field of each kind" \
    'NAME:CHAR(8)' 'CODE:HEX(2)' 'QTY:BINARY(2,2)' 'TOTAL:BINARY(4)' 'PRICE:ZONED(5,2)' \
    'STOCK:PACKED(3):NULL' 'BIGAMT:PACKED(9,2)' 'SHIPPED:DATE:NULL' 'NOTE:VARCHAR(10):NULL'
  "$tarnhost" create-member --db "$1" 'DLTEST/SAMPLE(SAMPLE)'
  "$tarnhost" load --db "$1" DLTEST/SAMPLE "$here/sample.csv" 2>/dev/null
}

build_db() {
  # Built again only when this script, the loaded data or the host server changed.
  if [ -f "$db" ] && [ "$db" -nt "$0" ] && [ "$db" -nt "$here/sample.csv" ] && [ "$db" -nt "$tarnhost" ]; then
    return
  fi
  local new=$db.new
  rm -f "$new"
  mkdir -p "$(dirname "$db")"
  "$tarnhost" demo-db "$new" --records 1000000
  add_sample "$new"
  mv "$new" "$db"
}

case "${1:-}" in
  start)
    build_db
    "$fixture" start DLHOST --db "$db" --user QUSER
    "$fixture" start DLOLD --db "$db" --user QUSER -- --level 1300
    "$fixture" start DLTLS --db "$db" --user QUSER --tls host ;;
  stop)
    status=0
    "$fixture" stop DLHOST || status=1
    "$fixture" stop DLOLD || status=1
    "$fixture" stop DLTLS || status=1
    exit $status ;;
  sample) add_sample "${2:?the database}" ;;
  *) echo "usage: hosts.sh start|stop|sample DB" >&2; exit 2 ;;
esac
