# Environment of the project's Wine prefix; sourced by ./tarn and tools/wine-run.
# TARN_BUILD names the build folder (default: build/ at the repository root).
TARN_ROOT=${TARN_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
TARN_BUILD=${TARN_BUILD:-$TARN_ROOT/build}
export WINEPREFIX=$TARN_BUILD/wineprefix
export WINEARCH=win32
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
# en_US gives the ANSI code page 1252 and the OEM code page 437.
export LC_ALL=en_US.UTF-8 LANG=en_US.UTF-8
# Deliverables are found by LoadLibrary from any test or program.
export WINEPATH="Z:${TARN_BUILD//\//\\}\\win32\\bin"
TARN_WINDIR=$WINEPREFIX/drive_c/windows

# Create the prefix on first use: null graphics driver (headless), no crash
# dialog, the sample TARN.INI and EHNAPPC.INI, background processes started
# once with their output detached.
tarn_wine_prefix() {
  if [ ! -f "$WINEPREFIX/.tarn-ready" ]; then
    mkdir -p "$TARN_BUILD"
    echo "tarn: creating the Wine prefix in $WINEPREFIX" >&2
    wineboot --init </dev/null >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /t REG_SZ /d null /f </dev/null >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f </dev/null >/dev/null 2>&1
    wineserver -w
    # Sample settings, so that TARNXFR and the router start in a new prefix.
    cp -n "$TARN_ROOT"/tools/wine-windir/*.INI "$WINEPREFIX/drive_c/windows/"
    touch "$WINEPREFIX/.tarn-ready"
  fi
  wine cmd /c exit </dev/null >/dev/null 2>&1
}

# Switch the prefix's graphics driver: null (headless) or x11 (a real display).
tarn_wine_graphics() {
  wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /t REG_SZ /d "$1" /f </dev/null >/dev/null 2>&1
  wineserver -w
}
