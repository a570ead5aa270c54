// The typed cells of the report's workbook, shared by its two sheets: dates as date cells,
// amounts as numbers with two decimals, and the suite's texts as Unicode text cells.
#pragma once

#include <xlsxwriter.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "qlm32.h"
#include "report/report_output.h"

struct WorkbookFormats {
    lxw_format* heading;
    lxw_format* date;
    lxw_format* money;
};
// The formats of book; they live as long as book.
WorkbookFormats AddWorkbookFormats(lxw_workbook* book);

// A date cell shown MM/DD/YYYY. No date (0) leaves the cell empty; a day before March 1900,
// which a spreadsheet's day numbers cannot hold, is written as its date text.
lxw_error PutDate(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, DateNum date,
                  const WorkbookFormats& formats);
// An amount of cents as a number with two decimals, exact to the cent.
lxw_error PutMoney(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, int64_t cents,
                   const WorkbookFormats& formats);
// A text cell of UTF-8; an empty text leaves the cell empty. A text cell is never read as
// a formula, so no text needs an apostrophe in front.
lxw_error PutText(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, std::string_view utf8,
                  lxw_format* format = nullptr);

// A text of the suite (Windows-1252) as its cell holds it: cut to limit bytes, tabs and line
// breaks as blanks, as in the tab-separated file, and decoded to UTF-8.
std::string CellText(std::string_view windows1252, size_t limit);

// The line that says where the database stopped the walk.
std::string StopNote(const ReportEnd& end);
