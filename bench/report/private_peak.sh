#!/usr/bin/env bash
# Runs a command and writes its peak private memory to a file: the largest RssAnon of
# /proc/PID/status, sampled every 10 ms (the map's file pages are page cache, not counted).
#   bench/report/private_peak.sh OUT_FILE COMMAND [ARG...]   (OUT_FILE gets kB; exit status: the command's)
set -uo pipefail

out=$1
shift
"$@" <&0 &
pid=$!
peak=0
while [ -r "/proc/$pid/status" ]; do
    while read -r name value _; do
        if [ "$name" = RssAnon: ] && [ "$value" -gt "$peak" ]; then
            peak=$value
        fi
    done <"/proc/$pid/status" 2>/dev/null
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.01
done
wait "$pid"
status=$?
echo "$peak" >"$out"
exit "$status"
