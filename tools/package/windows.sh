#!/usr/bin/env bash
# Builds the Windows packages of Tarnview Transfer from the MinGW tree's
# release build:
#   dist/TarnviewTransfer-VERSION-setup.exe   the installer (NSIS)
#   dist/TarnviewTransfer-VERSION-win32.zip   the same program folder, with
#                                             the first settings in Windows/
#
#   windows.sh [--no-build]
#
# The files are those of windows/files.txt, the version that of the tree's
# tarn_version.h. TARN_BUILD names the build folder (default build/),
# TARN_DIST the folder of the packages (default dist/). --no-build packages
# the tree as it stands.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${TARN_BUILD:-$ROOT/build}
DIST=${TARN_DIST:-$ROOT/dist}
TREE=$BUILD/win32
HERE=$ROOT/tools/package
SETTINGS=$ROOT/tools/wine-windir

say() { printf 'windows.sh: %s\n' "$*" >&2; }

case ${1:-} in
  --no-build) ;;
  "") TARN_BUILD=$BUILD "$ROOT/tarn" build ;;
  *) say "usage: windows.sh [--no-build]"; exit 2 ;;
esac

command -v makensis >/dev/null || { say "makensis is missing (Debian package nsis)"; exit 1; }
version=$(sed -n 's/^#define TARN_VERSION_STRING "\(.*\)"$/\1/p' "$TREE/generated/tarn_version.h" 2>/dev/null || true)
[ -n "$version" ] || { say "$TREE is not configured: build the MinGW tree first"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tarnview-windows.XXXXXX")
trap 'rm -rf "$work"' EXIT
folder=TarnviewTransfer-$version
stage=$work/$folder
mkdir -p "$stage"

# The program folder, and the uninstaller's lines for exactly its files.
uninstall=$work/uninstall.nsh
: >"$uninstall"
while read -r kind from to; do
  case $kind in '' | '#'*) continue ;; esac
  [ -f "$TREE/$from" ] || { say "$TREE/$from is missing: build the MinGW tree first"; exit 1; }
  mkdir -p "$(dirname "$stage/$to")"
  cp "$TREE/$from" "$stage/$to"
  printf 'Delete "$INSTDIR\\%s"\n' "${to//\//\\}" >>"$uninstall"
done <"$HERE/windows/files.txt"
(cd "$stage" && find . -mindepth 1 -type d | sort -r) | while read -r sub; do
  sub=${sub#./}
  printf 'RMDir "$INSTDIR\\%s"\n' "${sub//\//\\}"
done >>"$uninstall"

makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DSETTINGS="$SETTINGS" \
  -DUNINSTALL_LIST="$uninstall" -DOUTFILE="$work/$folder-setup.exe" "$HERE/windows/tarnview-setup.nsi" >&2

mkdir -p "$stage/Windows"
cp "$SETTINGS/TARN.INI" "$SETTINGS/EHNAPPC.INI" "$stage/Windows/"
(cd "$work" && zip -qrX "$work/package.zip" "$folder")

mkdir -p "$DIST"
mv "$work/$folder-setup.exe" "$DIST/"
mv "$work/package.zip" "$DIST/$folder-win32.zip"
echo "$DIST/$folder-setup.exe"
echo "$DIST/$folder-win32.zip"
