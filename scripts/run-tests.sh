#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the unit and widget tests
# (offscreen) with the end-to-end tests (label e2e: the program in a private X session) in
# build/, the Release folder the program is built in; then the fuzz targets, a few seconds
# each, in build-san/, the clang folder with both sanitizers whose objects CI's sanitizer
# stage reuses for the tests (label fuzz).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
stage "install" bash scripts/install-deps.sh
stage "configure" configure build -DCMAKE_BUILD_TYPE=Release -DQINGHE_TESTS=ON
stage "build" cmake --build build -j"$jobs"
stage "unit and e2e tests" ctest --test-dir build --output-on-failure -j"$jobs"
stage "sanitizer configure" bash scripts/configure-sanitizer.sh
stage "fuzz build" cmake --build build-san -j"$jobs" --target fuzz-targets
stage "fuzz tests" ctest --test-dir build-san --output-on-failure -j"$jobs" -L fuzz
