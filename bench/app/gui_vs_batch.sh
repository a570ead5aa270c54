#!/usr/bin/env bash
# Times one report of a generated 1,000,000-record practice twice: through the desktop
# program's main window under Xvfb (daybrook-gui-run) and through the batch tool
# (daybrook-report), interleaved, DAYBROOK_BENCH_RUNS rounds (default 5), each contender
# pinned to one core (DAYBROOK_BENCH_CORE, default 2), and prints the medians of the wall and
# CPU times and their ratios. Usage: gui_vs_batch.sh [BIN]
# (default: the release build). The practice is generated once into $DAYBROOK_BENCH_HOME.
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

# Runs a command; appends its wall seconds to the array named by $1 and its CPU seconds (user
# and system, children included) to the one named by $2.
timed() {
    local -n wall_times=$1 cpu_times=$2
    shift 2
    local report
    report=$( { TIMEFORMAT='%R %U %S'; time "$@" >/dev/null; } 2>&1 | tail -n1)
    read -r real user sys <<<"$report"
    wall_times+=("$real")
    cpu_times+=("$(echo "$user + $sys" | bc -l)")
}

# The median of the arguments (the mean of the middle two for an even count).
median() {
    printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
        if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
core="${DAYBROOK_BENCH_CORE:-2}"

gui_run() {
    DISPLAY="$display" QT_QPA_PLATFORM=xcb taskset -c "$core" "$bin/daybrook-gui-run" "$from" "$to"
}
batch_run() {
    printf '%s\n' "$password" | taskset -c "$core" "$bin/daybrook-report" --user bench \
        --from "$from" --to "$to" --kind all
}

gui=() gui_cpu=() batch=() batch_cpu=()
for _ in $(seq "$runs"); do
    timed gui gui_cpu gui_run
    timed batch batch_cpu batch_run
done
g=$(median "${gui[@]}")
b=$(median "${batch[@]}")
gc=$(median "${gui_cpu[@]}")
bc=$(median "${batch_cpu[@]}")
printf 'records %d over %d days, medians of %d interleaved runs, both pinned to core %s\n' \
    "$records" "$days" "$runs" "$core"
printf 'desktop program, main window under Xvfb: %.2f s wall, %.2f s CPU  (wall: %s)\n' \
    "$g" "$gc" "${gui[*]}"
printf 'batch tool daybrook-report:              %.2f s wall, %.2f s CPU  (wall: %s)\n' \
    "$b" "$bc" "${batch[*]}"
printf 'ratio of the medians: %.3f wall, %.3f CPU\n' "$(echo "$g / $b" | bc -l)" \
    "$(echo "$gc / $bc" | bc -l)"
