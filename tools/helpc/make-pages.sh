#!/usr/bin/env bash
# Writes docs/help/, the web pages of TARNXFR's help, from resources/help/
# (after a build: ./tarn build).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${TARN_BUILD:-$root/build}
mkdir -p "$root/docs/help"
cmake --build "$build/native" --target help_pages
