#!/usr/bin/env bash
# For people, outside ctest: runs one report of the small fixture practice through the real
# main window under Xvfb and saves a screenshot of the window with its final figures.
# Usage: tests/app/screenshot.sh [BIN] [OUT.png]   (default: build/release/bin, daybrook.png)
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
bin="$(cd "${1:-$source_dir/build/release/bin}" && pwd)"
out="$(realpath -m "${2:-daybrook.png}")"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export CORVANE_HOME="$home"
printf '[GENERAL]\nExePath=%s\n' "$bin" >"$home/CORVANE.INI"
"$bin/daybrook-db" load "$home/data" "$source_dir/tests/fixtures/practice" >/dev/null
xvfb-run -a -s "-screen 0 800x600x24" env QT_QPA_PLATFORM=xcb \
    "$bin/daybrook-gui-run" 2024-03-01 2024-03-04 "$out"
echo "Screenshot: $out"
