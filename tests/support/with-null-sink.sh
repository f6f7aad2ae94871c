#!/usr/bin/env bash
# usage: with-null-sink.sh COMMAND...: runs a test with a private sound server of its own that
# plays into a null sink, so that it meets the same audio stack on a machine with no sound server
# (where the client library's failed connection leaves allocations behind) as on a desktop.
set -uo pipefail
source "$(dirname "$0")/../../scripts/lib.sh"
work=$(mktemp -d)
trap 'end_null_sink; rm -rf "$work"' EXIT
null_sink "$work" test_sink || echo "with-null-sink: running without a sound server" >&2
"$@"
