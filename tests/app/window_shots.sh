#!/usr/bin/env bash
# For people, outside ctest: screenshots under Xvfb (no window manager, no compositing) of
# the pickers over providers and billing types with Windows-1252 names, of the options
# dialog's "Invalid Date Range" box, and of the main window during a run (covered and
# uncovered, unmapped and mapped again, resized), taken from the screen.
# Usage: tests/app/window_shots.sh [BIN] [OUTDIR]   (default: build/release/bin, ./shots)
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
bin="$(cd "${1:-$source_dir/build/release/bin}" && pwd)"
out="$(realpath -m "${2:-shots}")"
mkdir -p "$out"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export CORVANE_HOME="$home"
"$bin/daybrook-db" generate "$home/data" --seed 7 --log-records 300000 --days 300 \
    --start 2023-01-01 >/dev/null
cat >"$home/providers.csv" <<'CSV'
kind,id,feeSchedule,lastName,firstName,middleInitial,title,providerClass,idNumber,inactive
1,ŠIM,0,Šimek,Zdeněk,,,0,,0
1,OBR,0,O’Brien,Œdipe,,,1,,0
1,QTE,0,“Doc” Smith,Žofie,,,1,,0
CSV
sed -i 's/Zdeněk/Zdenek/' "$home/providers.csv"  # ě is not in Windows-1252
"$bin/daybrook-db" import "$home/data" Provider "$home/providers.csv" >/dev/null
printf 'defType,defNumber,defText\n1,90,Šedá – “pozdě”\n1,91,Œuvre’s account\n' |
    sed 's/ě/e/' >"$home/definitions.csv"
"$bin/daybrook-db" import "$home/data" Definition "$home/definitions.csv" >/dev/null
xvfb-run -a -s "-screen 0 1024x768x24" env QT_QPA_PLATFORM=xcb \
    "$bin/daybrook-window-shots" 2023-01-01 2023-10-27 "$out"
