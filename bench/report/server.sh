#!/usr/bin/env bash
# The server backend against what a user of the server would do instead, on one private
# server pinned to a core of its own with parallel workers off (so that one core meets one):
#  - moving a practice onto it: `daybrook-db load URI FOLDER` against psql's \copy of the same
#    CSV files into plain tables plus the indexes a user would make (each table's identity,
#    and the log's entry date);
#  - the report over the whole range and its last 30 days against PostgreSQL's own
#    COPY (SELECT <the report's join>) TO a file, with the engine's round trips per 1,000
#    rows, the report's peak private memory, and its rows compared with the join's field by
#    field, signs included (same_rows.sh).
# Each practice size in turn; interleaved rounds, medians.
#   bench/report/server.sh [BIN_FOLDER]   (default: build/release/bin, the release preset)
# Environment: LOG_RECORDS (1000000), DAYS (3650), PATIENTS ("50000 500000"), CODES (2000),
# ROUNDS (5, the report's), LOAD_ROUNDS (3), SERVER_CORE (3; a list such as 9-14 gives each
# session a core of its own), CLIENT_CORE (2). Other reports run in the same rounds, with
# their round trips and whether their rows are the one-job report's: BASELINE_BIN, another
# build's bin folder (the change measured against the build before it); JOBS, the report with
# --jobs JOBS on JOB_CORES (CLIENT_CORE to CLIENT_CORE + JOBS - 1).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "${1:-$here/../../build/release/bin}" && pwd)
records=${LOG_RECORDS:-1000000}
days=${DAYS:-3650}
practices=${PATIENTS:-50000 500000}
codes=${CODES:-2000}
rounds=${ROUNDS:-5}
load_rounds=${LOAD_ROUNDS:-3}
server_core=${SERVER_CORE:-3}
client_core=${CLIENT_CORE:-2}
jobs=${JOBS:-}
job_cores=${JOB_CORES:-$client_core-$((client_core + ${jobs:-1} - 1))}
others="${BASELINE_BIN:+baseline}${jobs:+ jobs}"
pg_server=$here/../../tests/pg/pg_server.sh
tables="ProcLog Patient Account ProcCode Definition Provider FeeSchedule InsPlan Coverage"

work=$(mktemp -d)
state=$work/server.state
trap 'bash "$pg_server" stop "$state"; [ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
echo "work folder: $work"
bash "$pg_server" start "$state"
server=$(cat "$state")
port=$(cat "$server/port")
uri_of() { echo "postgresql:///$1?host=$server&port=$port&user=daybrook"; }
admin="psql -q -X -v ON_ERROR_STOP=1 $(uri_of postgres)"
export PGOPTIONS='-c client_min_messages=warning'  # no notices of databases not there
# Every process of the server on its own core (backends started later inherit it).
taskset -a -c -p "$server_core" "$(head -n 1 "$server/data/postmaster.pid")" >/dev/null
$admin -c 'ALTER SYSTEM SET max_parallel_workers_per_gather = 0' -c 'SELECT pg_reload_conf()' \
    >/dev/null
pinned() { taskset -c "$client_core" "$@"; }

export CORVANE_HOME=$work/home
mkdir -p "$CORVANE_HOME"

first=2015-01-01
last=$(date -d "$first + $((days - 1)) days" +%F)
month=$(date -d "$last - 29 days" +%F)

now() { date +%s.%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
fresh() { $admin -c "DROP DATABASE IF EXISTS $1" -c "CREATE DATABASE $1"; }

# The plain tables a user would make for the CSV files: the practice's own column types
# (read from the database `load` made), amounts as the decimals the files hold.
plain_schema() {
    psql -X -A -t "$(uri_of "$1")" -c "
        SELECT 'CREATE TABLE \"' || table_name || '\" (' ||
               string_agg('\"' || column_name || '\" ' ||
                          CASE WHEN column_name = 'amount' THEN 'numeric(14,2)' ELSE data_type END,
                          ', ' ORDER BY ordinal_position) || ');'
        FROM information_schema.columns
        WHERE table_schema = 'public' AND column_name NOT LIKE '\\_%'
          AND table_name NOT LIKE 'daybrook%'
        GROUP BY table_name"
}
# Each table's identity, and the log's entry date, which the join's range reads by.
plain_indexes='
CREATE UNIQUE INDEX ON "ProcLog" ("entryId");
CREATE INDEX ON "ProcLog" ("entryDate", "entryId");
CREATE UNIQUE INDEX ON "Patient" ("patientId");
CREATE UNIQUE INDEX ON "Account" ("guarantorId");
CREATE UNIQUE INDEX ON "ProcCode" ("codeId");
CREATE UNIQUE INDEX ON "Definition" ("defType", "defNumber");
CREATE UNIQUE INDEX ON "Provider" ("kind", "id");
CREATE UNIQUE INDEX ON "FeeSchedule" ("group", "part", "number");
CREATE UNIQUE INDEX ON "InsPlan" ("planId");
CREATE UNIQUE INDEX ON "Coverage" ("coverageId");'

load_engine() {
    fresh "move$1"
    pinned "$bin/daybrook-db" load "$(uri_of "move$1")" "$csv" >/dev/null
}
load_psql() {
    fresh "plain$1"
    {
        echo "$schema"
        for table in $tables; do
            echo "\\copy \"$table\" FROM '$csv/$table.csv' WITH (FORMAT csv, HEADER)"
        done
        echo "$plain_indexes"
    } | pinned psql -q -X -v ON_ERROR_STOP=1 "$(uri_of "plain$1")" >/dev/null
}
# Times contender $1 (engine or psql) of round $2 into $w/load.$1.
timed_load() {
    local t0 t1
    t0=$(now)
    "load_$1" "$2"
    t1=$(now)
    echo "$t1 - $t0" | bc -l >>"$w/load.$1"
}

# The report over $1 (its first day) to the last day into $w/$2.txt; prints its summary.
run_report() {
    printf 'bench\n' | QLMDB_ROUND_TRIPS="$w/$2.trips" pinned "$bin/daybrook-report" \
        --user bench --kind all --from "$1" --to "$last" --out "$w/$2.txt"
}
run_baseline() {
    printf 'bench\n' | QLMDB_ROUND_TRIPS="$w/$2.baseline.trips" pinned "$BASELINE_BIN/daybrook-report" \
        --user bench --kind all --from "$1" --to "$last" --out "$w/$2.baseline.txt"
}
run_jobs() {
    printf 'bench\n' | QLMDB_ROUND_TRIPS="$w/$2.jobs.trips" taskset -c "$job_cores" \
        "$bin/daybrook-report" --jobs "$jobs" --user bench --kind all --from "$1" --to "$last" \
        --out "$w/$2.jobs.txt"
}
run_copy() {
    pinned psql -q -X -v ON_ERROR_STOP=1 "$uri" -v from="$1" -v to="$last" \
        -v out="$server/$patients.$2.copy.txt" -f "$here/report_rows_pg.sql"
}
# Times one run of contender $1 (report or copy) over range $2 into $w/$2.$1.
timed() {
    local t0 t1 summary
    # After what the contender before it wrote is on disk: the report syncs its own file,
    # and would otherwise wait for the others' writes too.
    sync
    t0=$(now)
    summary=$("run_$1" "$3" "$2")
    t1=$(now)
    echo "$t1 - $t0" | bc -l >>"$w/$2.$1"
    [ "$1" != report ] || echo "$summary" | sed -nE 's/.*rows written ([0-9]+).*/\1/p' | head -n 1 \
        >"$w/$2.rows"
}

for patients in $practices; do
    w=$work/$patients
    csv=$w/csv
    mkdir -p "$csv"
    echo "== $patients patients: generating $records log records over $days days..."
    "$bin/daybrook-db" generate "$w/folder" --log-records "$records" --days "$days" \
        --patients "$patients" --codes "$codes" --start "$first" >/dev/null
    for table in $tables; do
        "$bin/daybrook-db" export "$w/folder" "$table" >"$csv/$table.csv"
    done
    rm -rf "$w/folder"

    # The move: the engine's load first (its database names the plain tables' types), then
    # rounds alternating which goes first.
    : >"$w/load.engine" && : >"$w/load.psql"
    load_engine 0
    schema=$(plain_schema move0)
    for round in $(seq "$load_rounds"); do
        if [ $((round % 2)) = 1 ]; then
            timed_load engine "$round" && timed_load psql "$round"
        else
            timed_load psql "$round" && timed_load engine "$round"
        fi
        echo "load round $round: daybrook-db load $(tail -1 "$w/load.engine" | cut -c1-6) s," \
             "psql \\copy + indexes $(tail -1 "$w/load.psql" | cut -c1-6) s"
    done
    fresh move_peak
    "$here/private_peak.sh" "$w/load.peak" "$bin/daybrook-db" load "$(uri_of move_peak)" "$csv" \
        >/dev/null
    for round in $(seq 0 "$load_rounds"); do
        $admin -c "DROP DATABASE IF EXISTS plain$round" >/dev/null
        [ "$round" = "$load_rounds" ] || $admin -c "DROP DATABASE IF EXISTS move$round"
    done
    uri=$(uri_of "move$load_rounds")

    printf '[GENERAL]\nDataPath=%s\n[SIGNON]\nHashCost=min\n' "$uri" >"$CORVANE_HOME/CORVANE.INI"
    printf 'bench\n' | "$bin/daybrook-db" users add bench --right 171 >/dev/null
    # The user's query gets the index it would want; the report reads the engine's own keys.
    psql -q -X -v ON_ERROR_STOP=1 "$uri" \
        -c 'CREATE INDEX "ProcLog_entryDate" ON "ProcLog" ("entryDate", "entryId")' \
        -c 'VACUUM ANALYZE'

    # Range by range: one untimed run of each (the report's measures its peak private
    # memory), then rounds of both, the first of each round alternating.
    for range in whole month; do
        from=$([ "$range" = whole ] && echo "$first" || echo "$month")
        : >"$w/$range.report" && : >"$w/$range.copy"
        for other in $others; do : >"$w/$range.$other"; done
        printf 'bench\n' | "$here/private_peak.sh" "$w/$range.peak" taskset -c "$client_core" \
            "$bin/daybrook-report" --user bench --kind all --from "$from" --to "$last" \
            --out "$w/$range.txt" >/dev/null
        run_copy "$from" "$range"
        for round in $(seq "$rounds"); do
            if [ $((round % 2)) = 1 ]; then
                timed report "$range" "$from" && timed copy "$range" "$from"
                for other in $others; do timed "$other" "$range" "$from"; done
            else
                for other in $others; do timed "$other" "$range" "$from"; done
                timed copy "$range" "$from" && timed report "$range" "$from"
            fi
            echo "round $round, $range: report $(tail -1 "$w/$range.report" | cut -c1-6) s," \
                 "COPY $(tail -1 "$w/$range.copy" | cut -c1-6) s" \
                 "$(for other in $others; do
                        printf '%s %s s ' "$other" "$(tail -1 "$w/$range.$other" | cut -c1-6)"
                    done)"
        done
    done

    echo
    echo "$patients patients, $records log records over $days days; server pinned to cores" \
         "$server_core, clients to core $client_core${jobs:+ (--jobs $jobs to cores $job_cores)}," \
         "max_parallel_workers_per_gather = 0"
    engine=$(median <"$w/load.engine")
    plain=$(median <"$w/load.psql")
    echo "move ($load_rounds rounds): daybrook-db load $engine s" \
         "($(echo "$records / $engine" | bc -l | xargs printf '%.0f') log rows/s)," \
         "psql \\copy + indexes $plain s; load at $(echo "$plain / $engine" | bc -l |
         xargs printf '%.2f')x; load's peak private memory $(($(cat "$w/load.peak") / 1024)) MB"
    for range in whole month; do
        rows=$(cat "$w/$range.rows")
        copied=$(wc -l <"$server/$patients.$range.copy.txt")
        report=$(median <"$w/$range.report")
        copy=$(median <"$w/$range.copy")
        trips=$(cat "$w/$range.trips")
        tail -n +5 "$w/$range.txt" | head -n "$rows" | tr -d '\r' |
            iconv -f WINDOWS-1252 -t UTF-8 >"$w/$range.rows.txt"
        echo "$range ($([ "$range" = whole ] && echo "$first" || echo "$month")..$last):" \
             "$rows report rows, $copied COPY rows, identical field by field:" \
             "$("$here/same_rows.sh" "$w/$range.rows.txt" "$server/$patients.$range.copy.txt")"
        echo "  daybrook-report  $(echo "$rows / $report" | bc -l | xargs printf '%.0f') rows/s" \
             "($report s); peak private memory $(($(cat "$w/$range.peak") / 1024)) MB"
        echo "  COPY (SELECT)    $(echo "$copied / $copy" | bc -l | xargs printf '%.0f') rows/s" \
             "($copy s); the report at $(echo "$copy / $report" | bc -l | xargs printf '%.2f')x"
        echo "  round trips      $trips, $(echo "1000 * $trips / $rows" | bc -l |
             xargs printf '%.2f') per 1,000 rows"
        for other in $others; do
            seconds=$(median <"$w/$range.$other")
            same=$(tail -n +5 "$w/$range.$other.txt" | head -n "$rows" |
                   cmp -s - <(tail -n +5 "$w/$range.txt" | head -n "$rows") && echo yes || echo NO)
            printf '  %-16s %s rows/s (%s s), at %sx COPY and %sx the one-job report; %s round trips; same rows: %s\n' \
                "$([ "$other" = jobs ] && echo "--jobs $jobs" || echo "$other")" \
                "$(echo "$rows / $seconds" | bc -l | xargs printf '%.0f')" "$seconds" \
                "$(echo "$copy / $seconds" | bc -l | xargs printf '%.2f')" \
                "$(echo "$report / $seconds" | bc -l | xargs printf '%.2f')" \
                "$(cat "$w/$range.$other.trips")" "$same"
        done
    done
    $admin -c "DROP DATABASE IF EXISTS move$load_rounds" -c "DROP DATABASE IF EXISTS move_peak" \
        >/dev/null
    rm -rf "$csv"
    echo
done
