#!/bin/sh
# The cross build's test emulator: wine_run.sh WINE64 PREFIX PROGRAM [ARGS...]
# Runs a Windows program headless under Wine's 64-bit loader in a private prefix.
# Wine's background services outlive the program and inherit its output streams, so a caller that
# captures them (ctest, test discovery) would wait for the services. They are started here instead,
# detached from the caller's streams, in a server that lingers a while between programs.
wine64=$1
export WINEPREFIX="$2"
shift 2
unset DISPLAY WAYLAND_DISPLAY
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineserver=$(dirname "$wine64")/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver)
mkdir -p "$WINEPREFIX"
if "$wineserver" -p 30 </dev/null >/dev/null 2>&1; then
  # This call started the server: start the services before the program.
  "$wine64" wineboot </dev/null >/dev/null 2>&1
fi
exec "$wine64" "$@"
