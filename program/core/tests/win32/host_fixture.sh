#!/usr/bin/env bash
# Starts and stops the host server for the TARNXFR tests under Wine: a
# demonstration database served on a free loopback port, the port written
# to FOLDER/port for the tests to read; SERVE-OPTIONS go to tarnhost serve.
#   host_fixture.sh start|stop TARNHOST FOLDER [SERVE-OPTIONS...]
set -euo pipefail
command=$1 tarnhost=$2 folder=$3
shift 3
case "$command" in
  start)
    if [ -f "$folder/pid" ]; then kill "$(cat "$folder/pid")" 2>/dev/null || true; fi
    rm -rf "$folder" && mkdir -p "$folder"
    "$tarnhost" demo-db "$folder/demo.db" --records 20 >/dev/null
    "$(dirname "$0")/../../../../tools/tarnhost-serve" "$tarnhost" "$folder/demo.db" "$folder" "$folder/host.log" "$@" && exit 0
    echo "host_fixture: tarnhost did not start" >&2
    exit 1 ;;
  stop)
    if [ -f "$folder/pid" ]; then kill "$(cat "$folder/pid")" 2>/dev/null || true; rm -f "$folder/pid"; fi ;;
  *) echo "usage: host_fixture.sh start|stop TARNHOST FOLDER" >&2; exit 2 ;;
esac
