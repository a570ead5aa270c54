#!/usr/bin/env bash
# The report against what a user would do instead: the same practice in SQLite and one SQL
# join run by the sqlite3 command, with its defaults and with memory mapping; and against a
# floor, report_floor: the same rows with the lookups from in-memory hash maps (its rows
# timed alone, after loading). One run, several rounds; prints rows/s per contender, the
# ratios, and daybrook-report's peak memory.
#   bench/report/peer.sh [BIN_FOLDER]   (default: build/release/bin, the release preset)
# Environment: LOG_RECORDS (1000000), DAYS (3650), PATIENTS (50000), CODES (2000), ROUNDS (3).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "${1:-$here/../../build/release/bin}" && pwd)
records=${LOG_RECORDS:-1000000}
days=${DAYS:-3650}
patients=${PATIENTS:-50000}
codes=${CODES:-2000}
rounds=${ROUNDS:-3}

work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT; echo "work folder: $work"
export CORVANE_HOME=$work/home
mkdir -p "$CORVANE_HOME"
# The cheapest sign-on hash: the figures are the report's, not the password check's.
printf '[SIGNON]\nHashCost=min\n' >"$CORVANE_HOME/CORVANE.INI"

echo "Generating $records log records over $days days..."
"$bin/daybrook-db" generate "$CORVANE_HOME/data" --log-records "$records" --days "$days" \
    --patients "$patients" --codes "$codes" --start 2015-01-01
printf 'bench\n' | "$bin/daybrook-db" users add bench --right 171 >/dev/null

first=2015-01-01
last=$(date -d "$first + $((days - 1)) days" +%F)
mkdir -p "$work/csv"
for table in ProcLog Patient Account ProcCode Definition; do
    "$bin/daybrook-db" export "$CORVANE_HOME/data" "$table" | tr -d '\r' >"$work/csv/$table.csv"
done
(cd "$work/csv" && sqlite3 "$work/practice.db" <"$here/load_sqlite.sql")
query=$(sed -e '/^--/d' -e "s/:from/'$first'/" -e "s/:to/'$last'/" "$here/report_rows.sql")

now() { date +%s.%N; }
best_report=1000000 best_sqlite=1000000 best_mmap=1000000 best_floor=1000000
for round in $(seq "$rounds"); do
    t0=$(now)
    summary=$(printf 'bench\n' | "$bin/daybrook-report" --user bench --kind all \
        --from "$first" --to "$last" --out "$work/report.txt")
    t1=$(now)
    sqlite3 -separator $'\t' "$work/practice.db" "$query" >"$work/sqlite.txt"
    t2=$(now)
    sqlite3 -separator $'\t' -cmd 'PRAGMA mmap_size=1073741824;' "$work/practice.db" "$query" \
        >"$work/sqlite-mmap.txt"
    t3=$(now)
    floor=$("$bin/report_floor" "$CORVANE_HOME/data" "$first" "$last" "$work/floor.txt" |
        sed -E 's/.*seconds ([0-9.]+).*/\1/')
    best_floor=$(echo "if ($floor < $best_floor) $floor else $best_floor" | bc -l)
    best_report=$(echo "if ($t1 - $t0 < $best_report) $t1 - $t0 else $best_report" | bc -l)
    best_sqlite=$(echo "if ($t2 - $t1 < $best_sqlite) $t2 - $t1 else $best_sqlite" | bc -l)
    best_mmap=$(echo "if ($t3 - $t2 < $best_mmap) $t3 - $t2 else $best_mmap" | bc -l)
    echo "round $round: report $(echo "$t1 - $t0" | bc -l | cut -c1-6) s," \
         "sqlite3 $(echo "$t2 - $t1" | bc -l | cut -c1-6) s," \
         "sqlite3 mmap $(echo "$t3 - $t2" | bc -l | cut -c1-6) s, floor rows $floor s"
done

rows=$(echo "$summary" | sed -E 's/.*rows written ([0-9]+).*/\1/')
rate() { echo "$rows / $1" | bc -l | xargs printf '%.0f'; }
r_report=$(rate "$best_report") r_sqlite=$(rate "$best_sqlite") r_mmap=$(rate "$best_mmap")
r_floor=$(rate "$best_floor")
echo
echo "rows: $rows (best of $rounds rounds)"
echo "daybrook-report      $r_report rows/s"
echo "sqlite3 defaults     $r_sqlite rows/s   ratio $(echo "$r_report / $r_sqlite" | bc -l | cut -c1-5)"
echo "sqlite3 mmap         $r_mmap rows/s   ratio $(echo "$r_report / $r_mmap" | bc -l | cut -c1-5)"
echo "floor (hash maps)    $r_floor rows/s   ratio $(echo "$r_report / $r_floor" | bc -l | cut -c1-5)"

peak=$(printf 'bench\n' | /usr/bin/time -v "$bin/daybrook-report" --user bench --kind all \
    --from "$first" --to "$last" --out "$work/report.txt" 2>&1 >/dev/null |
    awk -F: '/Maximum resident/ {gsub(/ /, "", $2); print $2}')
echo "daybrook-report peak memory: $((peak / 1024)) MB"

# The floor writes the report's file byte for byte, or it measures something else.
cmp -s "$work/floor.txt" "$work/report.txt" && echo "floor file identical to the report's" ||
    echo "floor file DIFFERS from the report's"

# The same rows? Compare the report's rows with the query's, after normalising what a
# spreadsheet-safe report writes differently: its texts in Windows-1252 as stored (the
# export is UTF-8), the apostrophe before formula-like texts, and
# the one leading '-' or '+' the report removes from code and definition texts.
tail -n +5 "$work/report.txt" | head -n "$rows" | tr -d '\r' | iconv -f WINDOWS-1252 -t UTF-8 |
    sed "s/\t'/\t/g" >"$work/a.txt"
sed "s/\t[-+]/\t/g" "$work/sqlite.txt" >"$work/b.txt"
sed -i "s/\t[-+]/\t/g" "$work/a.txt"
same=$(paste -d '\n' "$work/a.txt" "$work/b.txt" | paste - - -d '\v' | awk -F '\v' '$1 == $2' | wc -l)
echo "rows identical after normalising: $same of $rows"
