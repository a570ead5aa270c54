#!/usr/bin/env bash
# The report against what a user would do instead: the same practice in SQLite and one SQL
# join run by the sqlite3 command, with its defaults and with memory mapping; the same join in
# DuckDB on one thread (its npm package, installed once into a cache folder outside the
# repository: needs Node.js and npm); and against a floor, report_floor: the same rows with
# the lookups from flat in-memory arrays by id (its rows timed alone, after loading; the
# report's whole process is timed, so an extra line also sets the floor against the report
# less its fixed cost, the time of a report over one day, after the rounds). Then the
# report with --jobs JOBS against DuckDB with as many threads, both on the same JOBS cores.
# One run over practices of several sizes, the one-core contenders pinned to one core and
# every contender interleaved round by round, each after a sync (none waits for the writes
# the one before it left to the kernel); prints the median rows/s per contender, the
# ratios, the cost per row of each practice against the first, the report's peak private
# memory (RssAnon: the map's file pages are page cache, not counted) with one job and with
# JOBS, and what one cold run of the report and of sqlite3 (defaults) reads from disk
# (cold_read.sh). Every contender's rows are compared with the report's field by field, signs
# included (same_rows.sh), and the report's file with JOBS with its file with one job, byte
# for byte. Stops with status 1 if DuckDB's row count is not the report's.
#   bench/report/peer.sh [BIN_FOLDER]   (default: build/release/bin, the release preset)
# Environment: LOG_RECORDS (1000000), DAYS (3650), PATIENTS ("50000 500000": one practice
# each), CODES (2000), ROUNDS (5), CORE (2: the core the one-core contenders run on), JOBS
# (6), JOB_CORES (CORE to CORE + JOBS - 1: the cores of the contenders with JOBS).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "${1:-$here/../../build/release/bin}" && pwd)
records=${LOG_RECORDS:-1000000}
days=${DAYS:-3650}
practices=${PATIENTS:-50000 500000}
codes=${CODES:-2000}
rounds=${ROUNDS:-5}
core=${CORE:-2}
jobs=${JOBS:-6}
job_cores=${JOB_CORES:-$core-$((core + jobs - 1))}

work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT; echo "work folder: $work"
first=2015-01-01
last=$(date -d "$first + $((days - 1)) days" +%F)
query=$(sed -e '/^--/d' -e "s/:from/'$first'/" -e "s/:to/'$last'/" "$here/report_rows.sql")
duckdb_query=$(sed -e '/^--/d' -e "s/:from/'$first'/" -e "s/:to/'$last'/" "$here/report_rows_duckdb.sql")
pinned() { taskset -c "$core" "$@"; }

# DuckDB at a pinned version, so the figures stay comparable; one folder a version, filled
# under another name and renamed, so an interrupted install is never taken for a complete one.
duckdb_version=1.5.6-r.1
duckdb=${XDG_CACHE_HOME:-$HOME/.cache}/daybrook-bench/duckdb-$duckdb_version
if [ ! -d "$duckdb" ]; then
    echo "Installing @duckdb/node-api $duckdb_version into $duckdb..."
    rm -rf "$duckdb.partial"
    npm install --prefix "$duckdb.partial" --no-audit --no-fund "@duckdb/node-api@$duckdb_version"
    mv "$duckdb.partial" "$duckdb"
fi
duckdb_sql=(node "$here/duckdb_sql.mjs" "$duckdb")  # duckdb_sql DATABASE SQL

for patients in $practices; do
    home=$work/$patients/home
    mkdir -p "$home" "$work/$patients/csv"
    # The cheapest sign-on hash: the figures are the report's, not the password check's.
    printf '[SIGNON]\nHashCost=min\n' >"$home/CORVANE.INI"
    echo "Generating $records log records over $days days, $patients patients..."
    CORVANE_HOME=$home "$bin/daybrook-db" generate "$home/data" --log-records "$records" \
        --days "$days" --patients "$patients" --codes "$codes" --start "$first"
    printf 'bench\n' | CORVANE_HOME=$home "$bin/daybrook-db" users add bench --right 171 >/dev/null
    for table in ProcLog Patient Account ProcCode Definition; do
        "$bin/daybrook-db" export "$home/data" "$table" | tr -d '\r' \
            >"$work/$patients/csv/$table.csv"
    done
    (cd "$work/$patients/csv" && sqlite3 "$work/$patients/practice.db" <"$here/load_sqlite.sql")
    (cd "$work/$patients/csv" &&
        "${duckdb_sql[@]}" "$work/$patients/practice.duckdb" "$(cat "$here/load_duckdb.sql")")
done

report() {  # report PATIENTS [WRAPPER...]: one report run over the practice, one job
    local patients=$1
    shift
    printf 'bench\n' | CORVANE_HOME=$work/$patients/home "$@" taskset -c "$core" "$bin/daybrook-report" \
        --user bench --kind all --from "$first" --to "$last" --jobs 1 --out "$work/$patients/report.txt"
}
report_day() {  # report_day PATIENTS: the same over the first day alone, the cost of any run
    printf 'bench\n' | CORVANE_HOME=$work/$1/home taskset -c "$core" "$bin/daybrook-report" \
        --user bench --kind all --from "$first" --to "$first" --jobs 1 --out "$work/$1/day.txt"
}
report_jobs() {  # report_jobs PATIENTS [WRAPPER...]: the same with JOBS jobs on JOB_CORES
    local patients=$1
    shift
    printf 'bench\n' | CORVANE_HOME=$work/$patients/home "$@" taskset -c "$job_cores" "$bin/daybrook-report" \
        --user bench --kind all --from "$first" --to "$last" --jobs "$jobs" \
        --out "$work/$patients/report-jobs.txt"
}
now() { date +%s.%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

for round in $(seq "$rounds"); do
    for patients in $practices; do
        db=$work/$patients/practice.db
        duckdb_round=$(sed "s|:out|'$work/$patients/duckdb.txt'|" <<<"$duckdb_query")
        # Each contender starts once the one before it is on disk: the report syncs its own
        # file, and would otherwise wait for what the contender before it left to the kernel.
        sync && t0=$(now)
        summary=$(report "$patients")
        t1=$(now) && sync && u1=$(now)
        pinned sqlite3 -separator $'\t' "$db" "$query" >"$work/$patients/sqlite.txt"
        t2=$(now) && sync && u2=$(now)
        pinned sqlite3 -separator $'\t' -cmd 'PRAGMA mmap_size=1073741824;' "$db" "$query" \
            >"$work/$patients/sqlite-mmap.txt"
        t3=$(now) && sync && u3=$(now)
        pinned "${duckdb_sql[@]}" "$work/$patients/practice.duckdb" "$duckdb_round"
        t4=$(now) && sync
        floor=$(pinned "$bin/report_floor" "$work/$patients/home/data" "$first" "$last" \
            "$work/$patients/floor.txt" | sed -E 's/.*seconds ([0-9.]+).*/\1/')
        sync && t5=$(now)
        report_jobs "$patients" >/dev/null
        t6=$(now) && sync && u6=$(now)
        taskset -c "$job_cores" "${duckdb_sql[@]}" "$work/$patients/practice.duckdb" \
            "$(sed "s|:out|'$work/$patients/duckdb-jobs.txt'|" <<<"$duckdb_query")" "$jobs"
        t7=$(now)
        echo "$summary" | sed -nE 's/.*rows written ([0-9]+).*/\1/p' >"$work/$patients/rows"
        # DuckDB's rate means nothing unless it wrote the report's rows: stop at once if not.
        duckdb_rows=$(wc -l <"$work/$patients/duckdb.txt")
        if [ "$duckdb_rows" -ne "$(cat "$work/$patients/rows")" ]; then
            echo "DuckDB wrote $duckdb_rows rows, the report $(cat "$work/$patients/rows")" >&2
            exit 1
        fi
        echo "$t1 - $t0" | bc -l >>"$work/$patients/t_report"
        echo "$t2 - $u1" | bc -l >>"$work/$patients/t_sqlite"
        echo "$t3 - $u2" | bc -l >>"$work/$patients/t_mmap"
        echo "$t4 - $u3" | bc -l >>"$work/$patients/t_duckdb"
        echo "$floor" >>"$work/$patients/t_floor"
        echo "$t6 - $t5" | bc -l >>"$work/$patients/t_jobs"
        echo "$t7 - $u6" | bc -l >>"$work/$patients/t_duckdb_jobs"
        echo "round $round, $patients patients: report $(tail -1 "$work/$patients/t_report" | cut -c1-6) s," \
             "sqlite3 $(tail -1 "$work/$patients/t_sqlite" | cut -c1-6) s," \
             "sqlite3 mmap $(tail -1 "$work/$patients/t_mmap" | cut -c1-6) s," \
             "duckdb $(tail -1 "$work/$patients/t_duckdb" | cut -c1-6) s, floor rows $floor s," \
             "report --jobs $jobs $(tail -1 "$work/$patients/t_jobs" | cut -c1-6) s," \
             "duckdb $jobs threads $(tail -1 "$work/$patients/t_duckdb_jobs" | cut -c1-6) s"
    done
done

base_cost=
for patients in $practices; do
    w=$work/$patients
    rows=$(cat "$w/rows")
    rate() { echo "$rows / $(median <"$w/t_$1")" | bc -l | xargs printf '%.0f'; }
    r_report=$(rate report) r_sqlite=$(rate sqlite) r_mmap=$(rate mmap) r_duckdb=$(rate duckdb)
    r_floor=$(rate floor) r_jobs=$(rate jobs) r_duckdb_jobs=$(rate duckdb_jobs)
    cost=$(echo "1000000 / $r_report" | bc -l)  # µs per row
    base_cost=${base_cost:-$cost}
    report "$patients" "$here/private_peak.sh" "$w/private_kb" >/dev/null
    report_jobs "$patients" "$here/private_peak.sh" "$w/private_jobs_kb" >/dev/null
    report "$patients" "$here/cold_read.sh" "$w/cold_report" "$w/home/data/data.mdb" >/dev/null
    "$here/cold_read.sh" "$w/cold_sqlite" "$w/practice.db" \
        taskset -c "$core" sqlite3 -separator $'\t' "$w/practice.db" "$query" >/dev/null
    echo
    echo "$patients patients: rows $rows (medians of $rounds rounds)"
    echo "daybrook-report      $r_report rows/s   $(printf '%.2f' "$cost") µs a row," \
         "$(echo "$cost / $base_cost" | bc -l | cut -c1-5)x the first practice's"
    echo "sqlite3 defaults     $r_sqlite rows/s   ratio $(echo "$r_report / $r_sqlite" | bc -l | cut -c1-5)"
    echo "sqlite3 mmap         $r_mmap rows/s   ratio $(echo "$r_report / $r_mmap" | bc -l | cut -c1-5)"
    echo "duckdb 1 thread      $r_duckdb rows/s   ratio $(echo "$r_report / $r_duckdb" | bc -l | cut -c1-5)"
    echo "floor (flat arrays)  $r_floor rows/s   ratio $(echo "$r_report / $r_floor" | bc -l | cut -c1-5)"
    # Not the benchmark's ratio: the floor's rows against the report's less a one-day run,
    # timed after the rounds, each after a sync: a run's closing fsync otherwise waits for
    # the disk to take what the contender before it left unwritten.
    for _ in 1 2 3 4 5; do
        sync
        t0=$(now)
        report_day "$patients" >/dev/null
        echo "$(now) - $t0" | bc -l >>"$w/t_day"
    done
    day=$(median <"$w/t_day")
    echo "  extra: floor against the report less its fixed cost (a one-day run, $(printf '%.3f' "$day") s):" \
         "ratio $(echo "$(median <"$w/t_floor") / ($(median <"$w/t_report") - $day)" | bc -l | cut -c1-5)"
    echo "--jobs $jobs ($job_cores)   $r_jobs rows/s   $(echo "$r_jobs / $r_report" | bc -l | cut -c1-5)x one job"
    echo "duckdb $jobs threads     $r_duckdb_jobs rows/s   ratio $(echo "$r_jobs / $r_duckdb_jobs" | bc -l | cut -c1-5)"
    echo "daybrook-report peak private memory (RssAnon): $(echo "scale=1; $(cat "$w/private_kb") / 1024" | bc) MB," \
         "with --jobs $jobs, all its processes: $(echo "scale=1; $(cat "$w/private_jobs_kb") / 1024" | bc) MB"
    mdb_bytes=$(stat -c %s "$w/home/data/data.mdb") sqlite_bytes=$(stat -c %s "$w/practice.db")
    echo "data.mdb $((mdb_bytes / 1048576)) MB, SQLite file $((sqlite_bytes / 1048576)) MB," \
         "ratio $(echo "$mdb_bytes / $sqlite_bytes" | bc -l | cut -c1-5)," \
         "DuckDB file $(($(stat -c %s "$w/practice.duckdb") / 1048576)) MB"
    cold_report=$(cat "$w/cold_report") cold_sqlite=$(cat "$w/cold_sqlite")
    echo "a cold run reads from disk: daybrook-report $((cold_report / 1048576)) MB," \
         "sqlite3 defaults $((cold_sqlite / 1048576)) MB," \
         "ratio $(echo "$cold_report / $cold_sqlite" | bc -l | cut -c1-5)"

    # The floor, and the report with JOBS, write the report's file byte for byte, or they
    # measure something else.
    cmp -s "$w/floor.txt" "$w/report.txt" && echo "floor file identical to the report's" ||
        echo "floor file DIFFERS from the report's"
    cmp -s "$w/report-jobs.txt" "$w/report.txt" &&
        echo "--jobs $jobs file identical to one job's" || echo "--jobs $jobs file DIFFERS from one job's"

    # The same rows? The report's rows in UTF-8 (its texts are Windows-1252 as stored), each
    # contender's compared with them field by field. The mmap contender's first line is the
    # value its PRAGMA prints.
    tail -n +5 "$w/report.txt" | head -n "$rows" | tr -d '\r' | iconv -f WINDOWS-1252 -t UTF-8 \
        >"$w/a.txt"
    tail -n +2 "$w/sqlite-mmap.txt" >"$w/sqlite-mmap-rows.txt"
    for contender in sqlite sqlite-mmap-rows duckdb duckdb-jobs; do
        echo "rows identical field by field, $contender: $("$here/same_rows.sh" "$w/a.txt" "$w/$contender.txt")"
    done
done
