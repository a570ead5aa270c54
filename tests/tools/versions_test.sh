#!/usr/bin/env bash
# The three programs answer --version (and daybrook --help) without a display: the text on
# standard output and exit status 0.
# Usage: versions_test.sh BIN_DIR VERSION
set -euo pipefail
bin="$1"
version="$2"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
fail() { echo "versions_test: $*" >&2; exit 1; }
for program in daybrook daybrook-report daybrook-db; do
    out="$("$bin/$program" --version)" || fail "$program --version exits with $?"
    [ "$out" = "$program $version" ] || fail "$program --version says '$out'"
done
out="$("$bin/daybrook" --help)" || fail "daybrook --help exits with $?"
[[ "$out" == "Usage: daybrook "* ]] || fail "daybrook --help says '$out'"
