#!/usr/bin/env bash
# Runs a command and writes its peak private memory to a file: the largest sum of RssAnon of
# /proc/PID/status over the command's process and its descendants (a report's jobs), sampled
# every 10 ms (the map's file pages are page cache, not counted).
#   bench/report/private_peak.sh OUT_FILE COMMAND [ARG...]   (OUT_FILE gets kB; exit status: the command's)
set -uo pipefail

out=$1
shift
"$@" <&0 &
pid=$!
peak=0
# The process and its descendants, one id a line.
family() {
    echo "$1"
    local child
    for child in $(cat /proc/"$1"/task/*/children 2>/dev/null); do
        family "$child"
    done
}
while [ -r "/proc/$pid/status" ]; do
    sum=0
    for member in $(family "$pid"); do
        while read -r name value _; do
            if [ "$name" = RssAnon: ]; then
                sum=$((sum + value))
            fi
        done 2>/dev/null <"/proc/$member/status"  # a job may have ended since
    done
    [ "$sum" -gt "$peak" ] && peak=$sum
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.01
done
wait "$pid"
status=$?
echo "$peak" >"$out"
exit "$status"
