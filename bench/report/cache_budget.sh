#!/usr/bin/env bash
# What the engine's read cache saves a report: daybrook-report over a generated practice of
# 300,000 log records with the default budget and with QLMDB_READ_CACHE_MB=0 (the cache
# off), interleaved, DAYBROOK_BENCH_RUNS rounds (default 5), pinned to one core
# (DAYBROOK_BENCH_CORE, default 2); prints the medians and their ratio, and checks that both
# runs wrote the same report. Usage: cache_budget.sh [BIN] (default: the release build).
# The practice is generated once into $DAYBROOK_BENCH_HOME.
set -euo pipefail
bin=${1:-}
home="${DAYBROOK_BENCH_HOME:-${TMPDIR:-/tmp}/daybrook-bench-cache}"
records="${DAYBROOK_BENCH_RECORDS:-300000}"
source "$(dirname "$0")/report_bench.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cached=() off=()
for _ in $(seq "$runs"); do
    cached+=("$(report_seconds "$work/cached.txt")")
    off+=("$(report_seconds "$work/off.txt" QLMDB_READ_CACHE_MB=0)")
done
cmp "$work/cached.txt" "$work/off.txt"  # the cache changes nothing the report writes

compare_medians "default read cache" "${cached[*]}" "QLMDB_READ_CACHE_MB=0" "${off[*]}"
