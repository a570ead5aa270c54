#!/usr/bin/env bash
# What another module's record lock costs a report: daybrook-report over a generated practice
# of 300,000 log records, with no lock and while `daybrook-db lock` holds one provider the
# report never reads, interleaved, DAYBROOK_BENCH_RUNS rounds (default 5), pinned to one core
# (DAYBROOK_BENCH_CORE, default 2); prints the medians and their ratio, and checks that both
# runs wrote the same report. Usage: lock_cost.sh [BIN] (default: the release build).
# The practice is generated once into $DAYBROOK_BENCH_HOME.
set -euo pipefail
bin=${1:-}
home="${DAYBROOK_BENCH_HOME:-${TMPDIR:-/tmp}/daybrook-bench-lock}"
records="${DAYBROOK_BENCH_RECORDS:-300000}"
source "$(dirname "$0")/report_bench.sh"

# The first provider of the table: the report reads the log's provider ids, never this record.
provider=$("$bin/daybrook-db" export "$home/data" Provider | awk -F, 'NR == 2 { print $1, $2 }')
read -r kind id <<<"$provider"

work=$(mktemp -d)
lock_pid=
trap '[ -z "$lock_pid" ] || kill "$lock_pid" 2>/dev/null; rm -rf "$work"' EXIT
free=() locked=()
for _ in $(seq "$runs"); do
    free+=("$(report_seconds "$work/free.txt")")
    coproc LOCK { exec "$bin/daybrook-db" lock "$home/data" Provider "kind=$kind" "id=$id"; }
    # shellcheck disable=SC2153  # LOCK_PID is set by coproc
    lock_pid=$LOCK_PID
    read -r _ <&"${LOCK[0]}"  # its line says the lock is taken
    locked+=("$(report_seconds "$work/locked.txt")")
    kill "$lock_pid"
    wait "$lock_pid" || true
    lock_pid=
done
cmp "$work/free.txt" "$work/locked.txt"  # the lock changes nothing the report writes

compare_medians "no lock" "${free[*]}" "provider $kind $id locked elsewhere" "${locked[*]}"
