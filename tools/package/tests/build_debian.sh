#!/usr/bin/env bash
# The release programs brought up to date, then the .deb built from them
# (TARN_ROOT, TARN_BUILD and TARN_DIST as debian.sh takes them).
set -euo pipefail
cmake -S "$TARN_ROOT" -B "$TARN_BUILD/release" -DCMAKE_BUILD_TYPE=Release -DTARN_SANITIZE=OFF >/dev/null
cmake --build "$TARN_BUILD/release" -j "${TARN_JOBS:-2}" --target tarnhost tarnxfr trcdump >/dev/null
rm -f "$TARN_DIST"/tarnview_*.deb
"$TARN_ROOT/tools/package/debian.sh"
