#!/usr/bin/env bash
# Builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEMRO_BUILD_APP=ON
cmake --build build -j "$(nproc)" --target zemro_eeb
exec build/app/zemro_eeb
