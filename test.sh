#!/bin/sh
# Set-up, release build, then every test; ends with CTest's summary.
# BUILD_DIR and CMAKE_ARGS select another build (the sanitizer run uses them).
set -eu
cd "$(dirname "$0")"
./scripts/setup.sh
BUILD_DIR=${BUILD_DIR:-build}
JOBS=${JOBS:-$(nproc)}
# shellcheck disable=SC2086
cmake -S . -B "$BUILD_DIR" -G Ninja ${CMAKE_ARGS:-} >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS"
cd "$BUILD_DIR"
ctest -j "$JOBS" --output-on-failure ${CTEST_ARGS:-}
