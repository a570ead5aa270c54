#!/usr/bin/env bash
# The report through the server backend against what a user of the server would do instead:
# PostgreSQL's own COPY (SELECT <the report's join>) TO a file, on the same private server and
# data, over the whole range and over its last 30 days, and the report with --jobs JOBS
# against itself with one job. Interleaved rounds, medians; prints rows/s, the ratios, and
# the engine's round trips per 1,000 report rows (of the one-job run).
#   bench/report/server.sh [BIN_FOLDER]   (default: build/release/bin, the release preset)
# Environment: LOG_RECORDS (1000000), DAYS (3650), PATIENTS (50000), CODES (2000), ROUNDS (5),
# JOBS (6).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "${1:-$here/../../build/release/bin}" && pwd)
records=${LOG_RECORDS:-1000000}
days=${DAYS:-3650}
patients=${PATIENTS:-50000}
codes=${CODES:-2000}
rounds=${ROUNDS:-5}
jobs=${JOBS:-6}
pg_server=$here/../../tests/pg/pg_server.sh

work=$(mktemp -d)
state=$work/server.state
trap 'bash "$pg_server" stop "$state"; [ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
echo "work folder: $work"
bash "$pg_server" start "$state"
server=$(cat "$state")
port=$(cat "$server/port")
uri="postgresql:///practice?host=$server&port=$port&user=daybrook"
psql -q -X -v ON_ERROR_STOP=1 "postgresql:///postgres?host=$server&port=$port&user=daybrook" \
    -c 'CREATE DATABASE practice'

export CORVANE_HOME=$work/home
mkdir -p "$CORVANE_HOME"
# The cheapest sign-on hash: the figures are the report's, not the password check's.
printf '[GENERAL]\nDataPath=%s\n[SIGNON]\nHashCost=min\n' "$uri" >"$CORVANE_HOME/CORVANE.INI"

echo "Generating $records log records over $days days, loading them on the server..."
"$bin/daybrook-db" generate "$work/folder" --log-records "$records" --days "$days" \
    --patients "$patients" --codes "$codes" --start 2015-01-01 >/dev/null
mkdir -p "$work/csv"
for table in ProcLog Patient Account ProcCode Definition Provider FeeSchedule InsPlan Coverage; do
    "$bin/daybrook-db" export "$work/folder" "$table" >"$work/csv/$table.csv"
done
rm -rf "$work/folder"
"$bin/daybrook-db" create "$uri" >/dev/null
"$bin/daybrook-db" load "$uri" "$work/csv"
printf 'bench\n' | "$bin/daybrook-db" users add bench --right 171 >/dev/null
# The user's query gets the index it would want; the report reads the engine's own keys.
sql="psql -q -X -v ON_ERROR_STOP=1 $uri"
$sql -c 'CREATE INDEX "ProcLog_entryDate" ON "ProcLog" ("entryDate", "entryId")'
$sql -c 'VACUUM ANALYZE'

first=2015-01-01
last=$(date -d "$first + $((days - 1)) days" +%F)
month=$(date -d "$last - 29 days" +%F)

now() { date +%s.%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# The report over $1 (its first day) to the last day, one job; prints its summary line.
run_report() {
    printf 'bench\n' | QLMDB_ROUND_TRIPS="$work/$2.trips" "$bin/daybrook-report" --user bench \
        --kind all --from "$1" --to "$last" --jobs 1 --out "$work/$2.txt"
}
# The same with JOBS jobs, into a file of its own that must be the one job's.
run_jobs() {
    printf 'bench\n' | "$bin/daybrook-report" --user bench \
        --kind all --from "$1" --to "$last" --jobs "$jobs" --out "$work/$2.jobs.txt"
}
run_copy() {
    $sql -v from="$1" -v to="$last" -v out="$server/$2.copy.txt" -f "$here/report_rows_pg.sql"
}
# Times one run of contender $1 (report or copy) over range $2 into $work/$2.$1.
timed() {
    local t0 t1 summary
    t0=$(now)
    summary=$("run_$1" "$3" "$2")
    t1=$(now)
    echo "$t1 - $t0" | bc -l >>"$work/$2.$1"
    [ "$1" != report ] || echo "$summary" | sed -nE 's/.*rows written ([0-9]+).*/\1/p' >"$work/$2.rows"
}

# Range by range: one untimed run of each contender (so that neither meets the server as the
# other range's runs left it: a whole-range COPY pushes the small tables out of the server's
# buffers), then rounds of both, the first of each round alternating; then the medians. $1
# names the log's physical order.
measure() {
    for range in whole month; do
        from=$([ "$range" = whole ] && echo "$first" || echo "$month")
        : >"$work/$range.report" && : >"$work/$range.copy" && : >"$work/$range.jobs"
        run_report "$from" "$range" >/dev/null
        run_copy "$from" "$range"
        run_jobs "$from" "$range" >/dev/null
        for round in $(seq "$rounds"); do
            if [ $((round % 2)) = 1 ]; then
                timed report "$range" "$from" && timed copy "$range" "$from" &&
                    timed jobs "$range" "$from"
            else
                timed jobs "$range" "$from" && timed copy "$range" "$from" &&
                    timed report "$range" "$from"
            fi
            echo "round $round, $range: report $(tail -1 "$work/$range.report" | cut -c1-6) s," \
                 "COPY $(tail -1 "$work/$range.copy" | cut -c1-6) s," \
                 "--jobs $jobs $(tail -1 "$work/$range.jobs" | cut -c1-6) s"
        done
        cmp -s "$work/$range.txt" "$work/$range.jobs.txt" ||
            echo "the file of --jobs $jobs DIFFERS from one job's ($range)"
    done
    echo
    echo "log records: $records over $days days, $1; medians of $rounds rounds"
    for range in whole month; do
        rows=$(cat "$work/$range.rows")
        copied=$(wc -l <"$server/$range.copy.txt")
        report=$(median <"$work/$range.report")
        copy=$(median <"$work/$range.copy")
        jobs_time=$(median <"$work/$range.jobs")
        trips=$(cat "$work/$range.trips")
        echo "$range ($([ "$range" = whole ] && echo "$first" || echo "$month")..$last):" \
             "$rows report rows, $copied COPY rows"
        echo "  daybrook-report  $(echo "$rows / $report" | bc -l | xargs printf '%.0f') rows/s" \
             "($report s)"
        echo "  COPY (SELECT)    $(echo "$copied / $copy" | bc -l | xargs printf '%.0f') rows/s" \
             "($copy s); the report at $(echo "$copy / $report" | bc -l | xargs printf '%.2f')x"
        echo "  --jobs $jobs        $(echo "$rows / $jobs_time" | bc -l | xargs printf '%.0f') rows/s" \
             "($jobs_time s), $(echo "$report / $jobs_time" | bc -l | xargs printf '%.2f')x one job"
        echo "  round trips      $trips, $(echo "1000 * $trips / $rows" | bc -l |
             xargs printf '%.2f') per 1,000 rows"
    done
    echo
}

measure "the log as the load left it (clustered on its entry-date key)"
