#!/usr/bin/env bash
# Builds everything and runs every test: once with warnings as errors, once under
# AddressSanitizer and UndefinedBehaviorSanitizer; installs the program into a temporary
# prefix and starts it there once; then builds the libFuzzer targets with clang and replays
# their seed corpus once, under the same sanitizers. Everything it needs is in the repository
# or installed by scripts/setup-debian.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEMRO_WERROR=ON -DZEMRO_BUILD_APP=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

# The installed layout: <prefix>/bin/zemro_eeb beside <prefix>/Resources/codelisten_typ3.
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install build --prefix "$prefix"
test -s "$prefix/Resources/codelisten_typ3/GDS.Gerichte.xml"
caption=$(sed -n 's/.*ZemroCaption = "\(.*\)";/\1/p' build/include/uEEBVersion.h)
QT_QPA_PLATFORM=xcb bash tests/app/smoke_test.sh "$prefix/bin/zemro_eeb" "$caption"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZEMRO_WERROR=ON -DZEMRO_SANITIZE=ON -DZEMRO_BUILD_APP=ON
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j "$jobs"

cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZEMRO_WERROR=ON -DZEMRO_FUZZ=ON -DZEMRO_BUILD_APP=OFF -DZEMRO_BUILD_TESTS=OFF
cmake --build build-fuzz -j "$jobs"
UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir build-fuzz --output-on-failure -j "$jobs"
