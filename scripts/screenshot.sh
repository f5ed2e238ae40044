#!/usr/bin/env bash
# Takes a picture of the window as a desktop shows it: starts the built program on a virtual
# X display, waits for its window and stores the window as a PNG. It builds nothing.
# Usage: bash scripts/screenshot.sh <build folder> [PNG file, default docs/window.png]
# Installs the Debian packages it needs when they are missing (run as root then).
set -euo pipefail

if [[ ${1-} != --on-display ]]; then
    root=$(cd "$(dirname "$0")/.." && pwd)
    build=${1:?"usage: bash scripts/screenshot.sh <build folder> [PNG file]"}
    program=$(cd "$build" && pwd)/app/zemro_eeb
    out=$(realpath -m "${2:-$root/docs/window.png}")
    if [[ ! -x $program ]]; then
        echo "no program at $program: build it first" >&2
        exit 1
    fi
    # The caption names the version the build was made with.
    title=$(sed -n 's/.*ZemroCaption = "\(.*\)";/\1/p' "$build/include/uEEBVersion.h")
    # The display and the picture tools (xwd, xwdtopnm, pnmtopng), and what the window
    # itself needs to look as it should: its font and Qt's German texts.
    bash "$root/scripts/setup-debian.sh" xvfb xauth x11-utils x11-apps netpbm fonts-liberation2 \
        qt6-translations-l10n
    mkdir -p "$(dirname "$out")"
    exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" --on-display "$program" "$out" "$title"
fi
program=$2
out=$3
title=$4

QT_QPA_PLATFORM=xcb "$program" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true' EXIT

. "$(dirname "$0")/wait-for-window.sh"
wait_for_window "$pid" "$title"
# Shown is not yet painted.
sleep 1
xwd -silent -name "$title" | xwdtopnm -quiet | pnmtopng -quiet >"$out.part"
mv "$out.part" "$out"
echo "stored $out"
