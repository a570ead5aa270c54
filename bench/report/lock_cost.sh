#!/usr/bin/env bash
# What another module's record lock costs a report: daybrook-report over a generated practice
# of 300,000 log records, with no lock and while `daybrook-db lock` holds one provider the
# report never reads, interleaved, DAYBROOK_BENCH_RUNS rounds (default 5), pinned to one core
# (DAYBROOK_BENCH_CORE, default 2); prints the medians and their ratio, and checks that both
# runs wrote the same report. Usage: lock_cost.sh [BIN] (default: the release build).
# The practice is generated once into $DAYBROOK_BENCH_HOME.
set -euo pipefail
bin="${1:-$(dirname "$0")/../../build/release/bin}"
bin="$(cd "$bin" && pwd)"
home="${DAYBROOK_BENCH_HOME:-${TMPDIR:-/tmp}/daybrook-bench-lock}"
records="${DAYBROOK_BENCH_RECORDS:-300000}"
days=300
from=2015-01-01
to=$(date -d "$from + $((days - 1)) days" +%F)
runs="${DAYBROOK_BENCH_RUNS:-5}"
core="${DAYBROOK_BENCH_CORE:-2}"

export CORVANE_HOME="$home"
mkdir -p "$home"
printf '[SIGNON]\nHashCost=min\nFailDelayMs=0\nFailDelayMaxMs=0\n' >"$home/CORVANE.INI"
if [ ! -d "$home/data" ]; then
    "$bin/daybrook-db" generate "$home/data" --seed 1 --log-records "$records" --days "$days" \
        --start "$from" >/dev/null
fi
password="bench-$(od -An -N8 -tx8 /dev/urandom | tr -d ' ')"
printf '%s\n' "$password" | "$bin/daybrook-db" users add bench --right 171 >/dev/null
# The first provider of the table: the report reads the log's provider ids, never this record.
provider=$("$bin/daybrook-db" export "$home/data" Provider | awk -F, 'NR == 2 { print $1, $2 }')
read -r kind id <<<"$provider"

# Runs the report into $1 and prints its wall seconds.
report_seconds() {
    local start end
    start=$(date +%s.%N)
    printf '%s\n' "$password" | taskset -c "$core" "$bin/daybrook-report" --user bench \
        --from "$from" --to "$to" --kind all --out "$1" >/dev/null
    end=$(date +%s.%N)
    echo "$end - $start" | bc -l
}

work=$(mktemp -d)
lock_pid=
trap '[ -z "$lock_pid" ] || kill "$lock_pid" 2>/dev/null; rm -rf "$work"' EXIT
free=() locked=()
for _ in $(seq "$runs"); do
    free+=("$(report_seconds "$work/free.txt")")
    coproc LOCK { exec "$bin/daybrook-db" lock "$home/data" Provider "kind=$kind" "id=$id"; }
    lock_pid=$LOCK_PID
    read -r _ <&"${LOCK[0]}"  # its line says the lock is taken
    locked+=("$(report_seconds "$work/locked.txt")")
    kill "$lock_pid"
    wait "$lock_pid" || true
    lock_pid=
done
cmp "$work/free.txt" "$work/locked.txt"  # the lock changes nothing the report writes

middle() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
f=$(middle "${free[@]}")
l=$(middle "${locked[@]}")
printf 'records %d over %d days, medians of %d interleaved runs pinned to core %s\n' \
    "$records" "$days" "$runs" "$core"
printf 'no lock:                        %.3f s  (%s)\n' "$f" "${free[*]}"
printf 'provider %s %s locked elsewhere: %.3f s  (%s)\n' "$kind" "$id" "$l" "${locked[*]}"
printf 'ratio of the medians: %.3f\n' "$(echo "$l / $f" | bc -l)"
