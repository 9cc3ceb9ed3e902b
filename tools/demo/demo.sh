#!/usr/bin/env bash
# ./tarn demo: builds a demo host database, starts the host transfer server on
# a free loopback port, runs a few transfer requests through TARNXFR.EXE in
# batch mode under Wine, stops the server and shows what came out.
# Expects the environment of tools/wine-env.sh and a built tree.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
demo=$TARN_BUILD/demo
tarnhost=$TARN_BUILD/release/bin/tarnhost   # the optimised build users run
pcdir=$WINEPREFIX/drive_c/DEMO          # C:\DEMO for the Windows programs

say() { printf '\n== %s\n' "$*"; }

rm -rf "$demo" "$pcdir"
mkdir -p "$demo" "$pcdir"

say "Demo host database: $demo/demo.db"
"$tarnhost" demo-db "$demo/demo.db" --records 10000

"$TARN_ROOT/tools/tarnhost-serve" "$tarnhost" "$demo/demo.db" "$demo" "$demo/tarnhost.log"
server=$(cat "$demo/pid")
# Stops the server and waits until it has ended.
stop_server() {
  kill "$server" 2>/dev/null || true
  while kill -0 "$server" 2>/dev/null; do sleep 0.05; done
}
trap stop_server EXIT
port=$(cat "$demo/port")
say "Host server listening on 127.0.0.1:$port (log: $demo/tarnhost.log)"

# The router reaches the demo host as system DEMO; TARNXFR runs in batch mode
# with the sample settings.
printf '[Systems]\r\nDEMO=127.0.0.1:%s\r\n[Router]\r\nDefault=DEMO\r\nUserId=QUSER\r\n' "$port" \
  > "$TARN_WINDIR/EHNAPPC.INI"
cp "$TARN_ROOT/tools/wine-windir/TARN.INI" "$TARN_WINDIR/TARN.INI"
rm -f "$TARN_WINDIR/TARNXFR.LOG"

for request in "$here"/*.tto "$here"/*.tfr; do
  "$TARN_ROOT/tools/request-file" "$request" "$pcdir/$(basename "$request" | tr a-z A-Z)"
done

# Downloads first; the upload sends a downloaded file back into a new file.
for request in "$pcdir"/*.TTO "$pcdir"/*.TFR; do
  name=$(basename "$request")
  say "Running C:\\DEMO\\$name"
  rm -f "$TARN_WINDIR/TARNXFR.LOG"
  timeout 120 wine "$TARN_BUILD/win32/bin/TARNXFR.EXE" "C:\\DEMO\\$name" </dev/null || true
  # Each run starts a new log; keep it beside the demo's other results.
  iconv -f CP1252 -t UTF-8 "$TARN_WINDIR/TARNXFR.LOG" | tr -d '\r' | tee "$demo/${name%.*}.log"
done

stop_server
trap - EXIT

say "Files received in $pcdir (C:\\DEMO on the Windows side)"
ls -l "$pcdir" | grep -v '\.T[TF][OR]$'
# PC data files are in the OEM code page 437.
for f in "$pcdir"/CUSTOMER.TXT "$pcdir"/ORDERS.BAS "$pcdir"/ORDERS.FDF "$pcdir"/TYPES.DIF; do
  [ -f "$f" ] || continue
  say "$(basename "$f") (first lines)"
  head -c 4000 "$f" | tr -d '\032\r' | iconv -f CP437 -t UTF-8 | head -n 8
done
say "DEMO/CUSTCOPY on the host, created and filled by the upload (tarnhost dump, first lines)"
"$tarnhost" dump --db "$demo/demo.db" "DEMO/CUSTCOPY" | head -n 6
say "Logs of the runs: $demo/*.log; host server log: $demo/tarnhost.log"
