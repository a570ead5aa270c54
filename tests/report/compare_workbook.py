#!/usr/bin/python3
"""Holds a report workbook against the tab-separated report of the same options, cell by
cell: the same header, headings and rows, dates as date cells, amounts and ids as numbers,
texts without the file's formula apostrophe; sheet Totals against sums over the rows; the
frozen, filtered headings and the two charts. Prints each difference; exit status 1 when
there is any.

usage: compare_workbook.py WORKBOOK.xlsx REPORT.txt [--stopped-on MM/DD/YYYY STATUS]
"""
import datetime
import re
import sys
import zipfile
from collections import defaultdict

import openpyxl

DATE_COLUMNS = (0, 1)
NUMBER_COLUMNS = (2, 12, 14)  # billing type, the plan ids
AMOUNT_COLUMN = 9
PROVIDER_COLUMN = 10
HEADER_LINES = 4  # of the file, the headings included

problems = []


def problem(where, text):
    problems.append(f"{where}: {text}")


def decode(raw):
    # Windows-1252, its five unassigned bytes standing for the C1 controls of their numbers.
    return "".join(bytes([b]).decode("cp1252", errors="strict") if b not in (0x81, 0x8D, 0x8F, 0x90, 0x9D)
                   else chr(b) for b in raw)


def text_of(value):
    return "" if value is None else value


def date_text(value):
    return value.strftime("%m/%d/%Y")


def cents(amount_text):
    return round(float(amount_text.replace(",", "")) * 100)


def check_row(where, line, cells):
    if len(cells) < len(line):
        problem(where, f"{len(cells)} cells for {len(line)} fields")
        return
    for col, field in enumerate(line):
        cell = cells[col]
        value = cell.value
        at = f"{where} column {col + 1}"
        if col in DATE_COLUMNS:
            if field == "":
                if value is not None:
                    problem(at, f"{value!r} for no date")
            elif not isinstance(value, datetime.datetime) or date_text(value) != field:
                problem(at, f"{value!r} is not the date {field}")
            elif cell.number_format.lower() != "mm/dd/yyyy":
                problem(at, f"shown as {cell.number_format}")
        elif col == AMOUNT_COLUMN:
            if not isinstance(value, (int, float)) or round(value * 100) != cents(field):
                problem(at, f"{value!r} is not the amount {field}")
            elif cell.number_format != "#,##0.00":
                problem(at, f"shown as {cell.number_format}")
        elif col in NUMBER_COLUMNS:
            if not isinstance(value, (int, float)) or value != int(field):
                problem(at, f"{value!r} is not the number {field}")
        else:
            text = text_of(value)
            if not isinstance(text, str):
                problem(at, f"{value!r} is no text")
                continue
            formula_like = text.lstrip(" ")[:1] in ("=", "+", "-", "@")
            # The file marks a formula-like database text with an apostrophe; a text cell needs
            # none. The program's own texts (a balance forward's dashes) have none in either.
            if not (text == field or (formula_like and field == "'" + text)):
                problem(at, f"{text!r} for {field!r}")
    for col in range(len(line), len(cells)):
        if cells[col].value is not None:
            problem(where, f"column {col + 1} holds {cells[col].value!r} past the file's fields")


def main(argv):
    workbook_path, report_path = argv[1], argv[2]
    stop = (argv[4], int(argv[5])) if len(argv) > 5 and argv[3] == "--stopped-on" else None
    lines = [decode(l).split("\t") for l in open(report_path, "rb").read().split(b"\r\n")]
    book = openpyxl.load_workbook(workbook_path)
    if book.sheetnames != ["Report", "Totals"]:
        problem("workbook", f"sheets {book.sheetnames}")
        return
    sheet = book["Report"]
    rows = list(sheet.iter_rows())
    width = max(len(r) for r in rows)
    rows = [list(r) for r in rows]

    # The file's first three lines (title, range, providers, billing types; the kind; an
    # empty line) one piece a row, then the headings across.
    pieces = [piece for line in lines[:HEADER_LINES - 1] for piece in line]
    for number, piece in enumerate(pieces):
        got = [text_of(c.value) for c in rows[number] if c.value is not None]
        if got != ([piece] if piece else []):
            problem(f"header row {number + 1}", f"{got} for {piece!r}")
    headings = lines[HEADER_LINES - 1]
    heading_row = len(pieces)
    got = [text_of(c.value) for c in rows[heading_row] if c.value is not None]
    if got != headings:
        problem("headings", f"{got} for {headings}")
    first_entry = heading_row + 1

    entries = lines[HEADER_LINES:-4]
    days_read = int(re.fullmatch(r"Days Read = \[(\d+)\]", lines[-2][0]).group(1))
    records_read = int(re.fullmatch(r"Procedure Log Records Read = \[(\d+)\]", lines[-1][0]).group(1))
    for number, line in enumerate(entries):
        row = rows[first_entry + number] if first_entry + number < len(rows) else []
        check_row(f"row {first_entry + number + 1}", line, row)
    after = first_entry + len(entries)
    totals = [[text_of(c.value) for c in r if c.value is not None] for r in rows[after:after + 4]]
    if totals != [[], [], ["Days Read", days_read], ["Procedure Log Records Read", records_read]]:
        problem("totals", f"{totals}")
    trailing = [[c.value for c in r if c.value is not None] for r in rows[after + 4:]]
    expected_trailing = []
    if stop:
        expected_trailing = [[], [f"The report stopped on {stop[0]}: database error {stop[1]}. "
                                  "The entries after it are missing."]]
    if [t for t in trailing if t] != [t for t in expected_trailing if t]:
        problem("after the totals", f"{trailing}")

    if sheet.freeze_panes != f"A{first_entry + 1}":
        problem("Report", f"frozen at {sheet.freeze_panes}")
    last_column = openpyxl.utils.get_column_letter(len(headings))
    expected_filter = f"A{first_entry}:{last_column}{max(first_entry, after)}"
    if sheet.auto_filter.ref != expected_filter:
        problem("Report", f"filter {sheet.auto_filter.ref} for {expected_filter}")
    for col in range(len(headings)):
        letter = openpyxl.utils.get_column_letter(col + 1)
        longest = max([len(str(headings[col]))] +
                      [len(l[col]) for l in entries if col < len(l) and col != AMOUNT_COLUMN])
        column_width = sheet.column_dimensions[letter].width
        if column_width < min(longest, 60):
            problem("Report", f"column {letter} {column_width} wide for {longest} characters")

    # Sheet Totals against sums over the rows: per provider, per day walked, and in all.
    by_provider = defaultdict(lambda: [0, 0])
    by_day = defaultdict(lambda: [0, 0])
    day_column = 0 if lines[0][1].startswith("Procedure Date Range") else 1
    for line in entries:
        for tally, key in ((by_provider, line[PROVIDER_COLUMN]), (by_day, line[day_column])):
            tally[key][0] += 1
            tally[key][1] += cents(line[AMOUNT_COLUMN])
    sums = [len(entries), sum(cents(l[AMOUNT_COLUMN]) for l in entries)]
    first_day = datetime.datetime.strptime(lines[0][1].split(" ")[3], "%m/%d/%Y")
    totals_sheet = book["Totals"]

    def table(first_col):
        result = []
        for r in totals_sheet.iter_rows(min_row=2, min_col=first_col, max_col=first_col + 2):
            if r[0].value is None:
                break
            result.append([r[0].value, r[1].value, round(r[2].value * 100)])
        return result

    expected_providers = [[p, n, c] for p, (n, c) in sorted(by_provider.items())]
    expected_providers.append(["All providers"] + sums)
    if table(1) != expected_providers:
        problem("Totals providers", f"{table(1)} for {expected_providers}")
    expected_days = []
    for offset in range(days_read):
        day = first_day + datetime.timedelta(days=offset)
        expected_days.append([day] + by_day.get(date_text(day), [0, 0]))
    expected_days.append(["All days"] + sums)
    if table(5) != expected_days:
        problem("Totals days", f"{table(5)} for {expected_days}")
    if stop and not any(c.value and str(c.value).startswith("The report stopped on")
                        for r in totals_sheet.iter_rows() for c in r):
        problem("Totals", "no word of the stop")

    with zipfile.ZipFile(workbook_path) as archive:
        charts = sorted(n for n in archive.namelist() if re.fullmatch(r"xl/charts/chart\d+\.xml", n))
        expected = (1 if days_read else 0) + (1 if by_provider else 0)
        if len(charts) != expected:
            problem("Totals", f"{len(charts)} charts for {expected}")
        ranges = re.findall(r"<c:f>([^<]*)</c:f>", " ".join(archive.read(n).decode() for n in charts))

        def column_range(column, count):
            return f"Totals!${column}$2" + (f":${column}${count + 1}" if count > 1 else "")

        if days_read and column_range("G", days_read) not in ranges:
            problem("Totals", f"no chart of the amounts per day in {ranges}")
        if by_provider and column_range("C", len(by_provider)) not in ranges:
            problem("Totals", f"no chart of the amounts per provider in {ranges}")


if __name__ == "__main__":
    if len(sys.argv) not in (3, 6):
        sys.exit(__doc__)
    main(sys.argv)
    for p in problems:
        print(p)
    sys.exit(1 if problems else 0)
