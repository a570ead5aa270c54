#!/usr/bin/env bash
# Times one report of a generated 1,000,000-record practice twice: through the desktop
# program's main window under Xvfb (daybrook-gui-run) and through the batch tool
# (daybrook-report), and prints the ratio. Usage: gui_vs_batch.sh [BIN] (default: the
# release build). The practice is generated once into $DAYBROOK_BENCH_HOME and kept.
set -euo pipefail
bin="${1:-$(dirname "$0")/../../build/release/bin}"
bin="$(cd "$bin" && pwd)"
home="${DAYBROOK_BENCH_HOME:-${TMPDIR:-/tmp}/daybrook-bench-1m}"
records=1000000
days=1000
from=2015-01-01
to=$(date -d "$from + $((days - 1)) days" +%F)
runs="${DAYBROOK_BENCH_RUNS:-5}"

export CORVANE_HOME="$home"
mkdir -p "$home"
# Sign-on at the lowest hash cost, so that the batch tool's check does not weigh in.
printf '[SIGNON]\nHashCost=min\nFailDelayMs=0\nFailDelayMaxMs=0\n' >"$home/CORVANE.INI"
if [ ! -d "$home/data" ]; then
    "$bin/daybrook-db" generate "$home/data" --seed 1 --log-records "$records" --days "$days" \
        --start "$from"
fi
password="bench-$(od -An -N8 -tx8 /dev/urandom | tr -d ' ')"
printf '%s\n' "$password" | "$bin/daybrook-db" users add bench --right 171 >/dev/null

# One X server for every run, so that only the program's own work is timed.
display=":$((90 + RANDOM % 400))"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
    [ -e "/tmp/.X11-unix/X${display#:}" ] && break
    sleep 0.1
done

seconds() { date +%s.%N; }
best() { printf '%s\n' "$@" | sort -g | head -n1; }

gui=() batch=()
for _ in $(seq "$runs"); do
    start=$(seconds)
    DISPLAY="$display" QT_QPA_PLATFORM=xcb "$bin/daybrook-gui-run" "$from" "$to" >/dev/null
    gui+=("$(echo "$(seconds) - $start" | bc -l)")
    start=$(seconds)
    printf '%s\n' "$password" | "$bin/daybrook-report" --user bench --from "$from" --to "$to" \
        --kind all >/dev/null
    batch+=("$(echo "$(seconds) - $start" | bc -l)")
done
g=$(best "${gui[@]}")
b=$(best "${batch[@]}")
printf 'records %d over %d days, best of %d\n' "$records" "$days" "$runs"
printf 'desktop program, main window under Xvfb: %.2f s  (runs: %s)\n' "$g" "${gui[*]}"
printf 'batch tool daybrook-report:              %.2f s  (runs: %s)\n' "$b" "${batch[*]}"
printf 'ratio: %.3f\n' "$(echo "$g / $b" | bc -l)"
