#!/usr/bin/env bash
# Installs what is missing, builds the program (with its browser engine's library and the
# dictionary builder, nothing else), lays out dist/ and starts the dictionary there.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
bash scripts/install-deps.sh --program
# The tests' folders are configured by the test command, which needs more packages.
configure build -DCMAKE_BUILD_TYPE=Release -DQINGHE_TESTS=OFF
cmake --build build -j"$jobs" --target qinghe-dict qinghe-webview enci-build
bash scripts/make-dist.sh
cd dist
exec ./qinghe-dict
