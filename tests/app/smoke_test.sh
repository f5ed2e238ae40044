#!/usr/bin/env bash
# Starts the real program on a virtual X display, waits until its window is shown,
# then ends it. Usage: smoke_test.sh <path of zemro_eeb>
set -euo pipefail

if [[ ${1-} != --on-display ]]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" --on-display "$1"
fi
program=$2

"$program" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true' EXIT

for _ in $(seq 1 200); do
    if xwininfo -name "Zemro eEB 1.0" 2>/dev/null | grep -q "Map State: IsViewable"; then
        # Desktops show the UTF-8 name, and Qt may append to it; it must read exactly so.
        net_name=$(xprop -name "Zemro eEB 1.0" _NET_WM_NAME)
        if [[ $net_name != '_NET_WM_NAME(UTF8_STRING) = "Zemro eEB 1.0"' ]]; then
            echo "the desktop shows the window as: $net_name" >&2
            exit 1
        fi
        echo "window \"Zemro eEB 1.0\" is shown"
        exit 0
    fi
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "the program ended before its window was shown" >&2
        exit 1
    fi
    sleep 0.1
done
echo "no window \"Zemro eEB 1.0\" within 20 s" >&2
exit 1
