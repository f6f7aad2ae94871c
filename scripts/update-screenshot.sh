#!/usr/bin/env bash
# Redraws the pictures in docs/ from the end-to-end runs: the program on the sample dictionary
# in a real X session. main-window.png after a search for 中国; main-window-dark.png with a
# settings portal that prefers dark, and main-window-zoom150.png with the page zoomed to 150%,
# both on the entry of bank; selection-popup.png, the selection popup showing studies;
# wordbook-window.png, the wordbook after three words were starred.
# usage: update-screenshot.sh [BUILD_DIR]   (default: build, already built)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
ctest --test-dir "$build" -R '^e2e_(main_window|comfort|selection_popup|wordbook)$' --output-on-failure
for picture in main-window main-window-dark main-window-zoom150 selection-popup \
    wordbook-window; do
  cp "$build/e2e/$picture.png" "docs/$picture.png"
  echo "docs/$picture.png updated"
done
