#!/usr/bin/env bash
# Starts the real program on a virtual X display, waits until its window is shown,
# then ends it. Usage: smoke_test.sh <path of zemro_eeb> <window caption>
set -euo pipefail

if [[ ${1-} != --on-display ]]; then
    # A home of its own, removed afterwards: what Qt or the desktop tools keep there stays out
    # of the user's home.
    home=$(mktemp -d -t zemro-smoke-XXXXXX)
    trap 'rm -rf "$home"' EXIT
    export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache \
        XDG_DATA_HOME=$home/.local/share XDG_STATE_HOME=$home/.local/state
    xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" --on-display "$1" "$2"
    exit
fi
program=$2
title=$3

"$program" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true' EXIT

. "$(dirname "$0")/../../scripts/wait-for-window.sh"
wait_for_window "$pid" "$title"
# Desktops show the UTF-8 name, and Qt may append to it; it must read exactly so.
net_name=$(xprop -name "$title" _NET_WM_NAME)
if [[ $net_name != "_NET_WM_NAME(UTF8_STRING) = \"$title\"" ]]; then
    echo "the desktop shows the window as: $net_name" >&2
    exit 1
fi
echo "window \"$title\" is shown"
