#!/usr/bin/env bash
# Runs a command on a private Xvfb display managed by openbox, as a desktop would run the
# program; both end with the command. Usage: with_window_manager.sh COMMAND [ARG...]
set -euo pipefail
for tool in Xvfb openbox wmctrl; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps)" >&2; exit 1; }
done
state="$(mktemp -d)"
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$state"' EXIT
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$state/display" 2>"$state/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do
    [ -s "$state/display" ] && break
    sleep 0.1
done
[ -s "$state/display" ] || { cat "$state/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(tr -d '\n' <"$state/display")"
openbox --sm-disable 2>"$state/openbox.log" &
pids+=($!)
for _ in $(seq 100); do
    wmctrl -m >/dev/null 2>&1 && break
    sleep 0.1
done
wmctrl -m >/dev/null 2>&1 || { cat "$state/openbox.log" >&2; exit 1; }
QT_QPA_PLATFORM=xcb "$@"
