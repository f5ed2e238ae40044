#!/usr/bin/env bash
# Start-up benchmark on a virtual X display: bash bench/app/startup.sh [build dir] [rounds]
set -euo pipefail
build=${1:-build}
rounds=${2:-30}
cmake --build "$build" --target bench_app_startup bench_app_window bench_bare_window
export QT_QPA_PLATFORM=xcb
exec xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$build/bench/bin/bench_app_startup" "$build/bench/bin/bench_app_window" "$build/bench/bin/bench_bare_window" "$rounds"
