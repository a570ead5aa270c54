#!/usr/bin/env bash
# The peak private memory (RssAnon) of daybrook-db generate, and of load from the practice's
# exported CSV files, into new folders: both should stay flat in the practice's size.
#   bench/report/tools_memory.sh [BIN_FOLDER]   (default: build/release/bin, the release preset)
# Environment: LOG_RECORDS (5000000), DAYS (3650).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "${1:-$here/../../build/release/bin}" && pwd)
records=${LOG_RECORDS:-5000000}
days=${DAYS:-3650}

work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT; echo "work folder: $work"
mb() { echo "scale=1; $(cat "$1") / 1024" | bc; }

"$here/private_peak.sh" "$work/generate_kb" "$bin/daybrook-db" generate "$work/a" \
    --log-records "$records" --days "$days" --start 2015-01-01 | tail -1
mkdir "$work/csv"
for table in $("$bin/daybrook-db" stat "$work/a" | awk 'NR > 1 && $2 ~ /^[0-9]+$/ { print $1 }'); do
    "$bin/daybrook-db" export "$work/a" "$table" >"$work/csv/$table.csv"
done
"$here/private_peak.sh" "$work/load_kb" "$bin/daybrook-db" load "$work/b" "$work/csv"
echo "generate: peak private memory $(mb "$work/generate_kb") MB"
echo "load:     peak private memory $(mb "$work/load_kb") MB"
echo "data.mdb $(($(stat -c %s "$work/a/data.mdb") / 1048576)) MB," \
     "CSV files $(($(du -sk "$work/csv" | cut -f1) / 1024)) MB"
