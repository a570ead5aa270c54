#!/usr/bin/env bash
# The report as a workbook against the tab-separated report of the same options: the same
# run of daybrook-report with --out NAME.txt and --out NAME.xlsx over generated practices of
# two sizes, pinned to one core, the two forms interleaved round by round (their order
# alternating); prints the median wall time and rows/s of each, the ratio, each run's peak
# private memory (RssAnon, private_peak.sh) and the file sizes, and checks that the workbook
# holds as many rows as the file.
#   bench/report/workbook.sh [BIN_FOLDER]   (default: build/release/bin, the release preset)
# Environment: LOG_RECORDS ("100000 1000000": one practice each), DAYS (3650), PATIENTS
# (50000), ROUNDS (5), CORE (2: the core the runs are pinned to).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "${1:-$here/../../build/release/bin}" && pwd)
sizes=${LOG_RECORDS:-100000 1000000}
patients=${PATIENTS:-50000}
# Every report covers all the days the practice was generated over.
days=${DAYS:-3650}
first=2015-01-01
last=$(date -d "$first + $((days - 1)) days" +%F)
rounds=${ROUNDS:-5}
core=${CORE:-2}

work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT; echo "work folder: $work"

for records in $sizes; do
    home=$work/$records/home
    mkdir -p "$home"
    # The cheapest sign-on hash: the figures are the report's, not the password check's.
    printf '[SIGNON]\nHashCost=min\n' >"$home/CORVANE.INI"
    echo "Generating $records log records over $days days, $patients patients..."
    CORVANE_HOME=$home "$bin/daybrook-db" generate "$home/data" --log-records "$records" \
        --days "$days" --patients "$patients" --start "$first" >/dev/null
    printf 'bench\n' | CORVANE_HOME=$home "$bin/daybrook-db" users add bench --right 171 >/dev/null
done

run() {  # run RECORDS FORM: one report into report.FORM; appends "seconds peak_kB" to a list
    local records=$1 form=$2 t0 t1
    t0=$(date +%s.%N)
    printf 'bench\n' | CORVANE_HOME=$work/$records/home \
        "$here/private_peak.sh" "$work/peak" taskset -c "$core" "$bin/daybrook-report" \
        --user bench --kind all --from "$first" --to "$last" \
        --out "$work/$records/report.$form" >"$work/$records/summary.$form"
    t1=$(date +%s.%N)
    echo "$(echo "$t1 - $t0" | bc) $(cat "$work/peak")" >>"$work/$records/times.$form"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

for round in $(seq "$rounds"); do
    for records in $sizes; do
        if [ $((round % 2)) -eq 1 ]; then
            run "$records" txt; run "$records" xlsx
        else
            run "$records" xlsx; run "$records" txt
        fi
    done
done

for records in $sizes; do
    rows=$(sed -nE 's/.*rows written ([0-9]+):.*/\1/p' "$work/$records/summary.txt")
    # The workbook's Report sheet: the header's six rows, the headings, the rows, two empty
    # rows and the two totals.
    sheet_rows=$(python3 -c '
import re, sys, zipfile
head = zipfile.ZipFile(sys.argv[1]).open("xl/worksheets/sheet1.xml").read(4096).decode()
print(re.search(r"<dimension ref=\"A1:[A-Z]+(\d+)\"", head).group(1))' "$work/$records/report.xlsx")
    if [ "$sheet_rows" -ne $((rows + 11)) ]; then
        echo "the workbook holds $sheet_rows rows for the file's $rows rows and 11 more" >&2
        exit 1
    fi
    echo "== $records log records, $rows rows, $rounds rounds on core $core"
    for form in txt xlsx; do
        seconds=$(cut -d' ' -f1 "$work/$records/times.$form" | median)
        peak=$(cut -d' ' -f2 "$work/$records/times.$form" | median)
        size=$(($(stat -c %s "$work/$records/report.$form") / 1048576))
        printf '%-5s median %7.2f s  %9.0f rows/s  peak private %6.1f MB  file %4d MB\n' \
            "$form" "$seconds" "$(echo "$rows / $seconds" | bc -l)" \
            "$(echo "$peak / 1024" | bc -l)" "$size"
        eval "seconds_$form=$seconds"
    done
    printf 'workbook / tab-separated: %.2f times the time\n' "$(echo "$seconds_xlsx / $seconds_txt" | bc -l)"
done
