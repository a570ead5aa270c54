#!/usr/bin/env bash
# How many of a query's rows are the report's, line by line and field by field, signs and
# all: prints "SAME of ROWS", and the first row that differs on stderr.
#   bench/report/same_rows.sh REPORT_ROWS QUERY_ROWS
# REPORT_ROWS: the report's rows alone, CR dropped, in UTF-8. Two differences are the
# report's by design and are undone here, nothing else: the apostrophe it writes before a
# database text that a spreadsheet would read as a formula, and the one leading '-' or '+' it
# removes from a description (the query writes the texts as stored).
set -euo pipefail

[ $# -eq 2 ] || { echo "usage: same_rows.sh REPORT_ROWS QUERY_ROWS" >&2; exit 2; }
paste -d '\v' "$1" "$2" | awk -F '\v' '
    {
        n = split($1, report, "\t")
        m = split($2, query, "\t")
        same = n == m
        for (i = 1; same && i <= n; ++i) {
            r = report[i]
            q = query[i]
            if (r ~ /^'\'' *[-+=@]/) {
                r = substr(r, 2)
            }
            if (i == 7 && q ~ /^[-+]/) {
                q = substr(q, 2)
            }
            same = r == q
        }
        if (same) {
            ++count
        } else if (first == "") {
            first = NR ": " $1 " | " $2
        }
    }
    END {
        print count + 0 " of " NR
        if (first != "") {
            print "first row that differs, " first > "/dev/stderr"
        }
    }'
