#!/usr/bin/env bash
# Runs a command beside a GTK window of text at (0, 300) that offers its text on the session's
# accessibility bus (started here), for the pointer's benchmark; run inside dbus-run-session on
# an X display. usage: with-text-window.sh COMMAND...
set -uo pipefail
cd "$(dirname "$0")/.."
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
bus=$!
coproc window { exec /usr/bin/python3 tests/e2e/gtk_text.py 0 300 \
  "dictionary language dictionary language"; }
read -r _ <&"${window[0]}"
"$@"
status=$?
kill "$window_PID" "$bus" 2>/dev/null
exit $status
