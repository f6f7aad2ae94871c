#!/usr/bin/env bash
# The key of the program's own for the look-up at the pointer, grabbed on the root window of a
# real X server: pressed with and without NumLock and CapsLock it reaches the program; a second
# client asking for the same key is told that another holds it.
# usage: key_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing"; exit 77; }
done
source "$src/tests/desktop/xsession.sh"
work=$(mktemp -d /tmp/qinghe-key-XXXXXX)
trap 'rc=$?; xs_cleanup; rm -rf "$work"; exit $rc' EXIT
fail() { echo "FAIL: $*" >&2; cat "$work/first.txt" >&2 || true; exit 1; }
probe=$build/tests/desktop/key_probe
export QT_QPA_PLATFORM=xcb

xs_start_x
"$probe" Ctrl+Alt+E Ctrl+Alt+M >"$work/first.txt" 2>/dev/null &
xs_track $!
xs_wait grep -qx grabbed "$work/first.txt" || fail "the key was not grabbed"

[[ $("$probe" Ctrl+Alt+E 2>/dev/null) == held ]] || fail "a second grab was not refused"
[[ $("$probe" Ctrl+Enter 2>/dev/null) == invalid ]] || fail "a key that cannot be read was taken"

presses() { grep -cx pressed "$work/first.txt" || true; }
xdotool key ctrl+alt+e
xs_wait test "$(presses)" -ge 1 || fail "the key did not reach the program"
xdotool key Num_Lock ctrl+alt+e Num_Lock
xs_wait test "$(presses)" -ge 2 || fail "the key with NumLock on did not reach the program"
xdotool key Caps_Lock ctrl+alt+e Caps_Lock
xs_wait test "$(presses)" -ge 3 || fail "the key with CapsLock on did not reach the program"
# Another chord is not ours: once the marker pressed after it has come, it has not.
xdotool key ctrl+e alt+e ctrl+alt+m
xs_wait grep -qx marked "$work/first.txt" || fail "the marker key did not come"
[[ $(presses) -eq 3 ]] || fail "a key not ours reached the program"
echo "ok: grabbed, refused to a second client, pressed with the locks on and off"
