// Typed cells of the workbook over libxlsxwriter.
#include "report/workbook_cells.h"

#include <cstdio>

#include "common/calendar.h"
#include "common/windows1252.h"

namespace {

// DateNum is the rata die day; a spreadsheet's day number counts from 30 December 1899
// for every day from 1 March 1900 on (its days before that count a 29 February 1900).
constexpr DateNum kDayBeforeSerialOne = 693594;
// The first day for which the subtraction gives the spreadsheet's number: 693655 - 693594 = 61.
constexpr DateNum kFirstSerialDay = 693655;  // 1 March 1900

}  // namespace

// The formats belong to the workbook, which frees them when it is closed; they must not be used
// after that.
WorkbookFormats AddWorkbookFormats(lxw_workbook* book) {
    WorkbookFormats formats{workbook_add_format(book), workbook_add_format(book),
                            workbook_add_format(book)};
    format_set_bold(formats.heading);
    format_set_num_format(formats.date, "mm/dd/yyyy");
    format_set_num_format(formats.money, "#,##0.00");
    return formats;
}

lxw_error PutDate(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, DateNum date,
                  const WorkbookFormats& formats) {
    // No date: the cell stays unwritten, and that is no error.
    if (date == 0) {
        return LXW_NO_ERROR;
    }
    // Written as text, because the number would show another day: 28 February 1900 would give 60,
    // which a spreadsheet shows as 29 February.
    if (date < kFirstSerialDay) {
        char text[12] = {};
        DateToText(text, date);
        return PutText(sheet, row, col, text);
    }
    return worksheet_write_number(sheet, row, col, static_cast<double>(date - kDayBeforeSerialOne),
                                  formats.date);
}

lxw_error PutMoney(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, int64_t cents,
                   const WorkbookFormats& formats) {
    // The cell holds a number, not a text, so it can be summed: 12345 cents become 123.45.
    return worksheet_write_number(sheet, row, col, static_cast<double>(cents) / 100.0,
                                  formats.money);
}

lxw_error PutText(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, std::string_view utf8,
                  lxw_format* format) {
    if (utf8.empty()) {
        return LXW_NO_ERROR;
    }
    // A view need not end in a zero, and the library reads up to one, hence the copy.
    const std::string text(utf8);
    return worksheet_write_string(sheet, row, col, text.c_str(), format);
}

std::string CellText(std::string_view windows1252, size_t limit) {
    // Cut before the conversion, while one byte is one character: the limit counts characters, and
    // no UTF-8 sequence is split. The result can have more bytes than limit.
    std::string cut(windows1252.substr(0, limit));
    for (char& c : cut) {
        if (c == '\t' || c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    std::string utf8;
    AppendWindows1252AsUtf8(cut, utf8);
    return utf8;
}

std::string StopNote(const ReportEnd& end) {
    char day[12] = {};
    DateToText(day, end.stoppedOn);
    char note[160];
    // The fixed words take 74 characters; with at most 11 for the day and 11 for the number, the
    // note stays well within its 160 bytes.
    std::snprintf(note, sizeof note,
                  "The report stopped on %s: database error %d. The entries after it are missing.",
                  day, end.status);
    return note;
}
