// The Totals sheet, row by row as the workbook's constant-memory mode wants it: row r holds
// the r-th provider and the r-th day side by side.
#include "report/workbook_totals.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Fills the Totals sheet in one pass from top to bottom, then adds charts that refer to the cells
// just written. WriteTotalsSheet drives it: it takes the sums from the finished tally and has the
// helpers write headings, sums and charts. One FirstError goes through all of them, so that a
// single result reaches the caller.
constexpr lxw_col_t kProviderColumn = 0;
// A list takes three columns from its first (label, rows, amount) and a narrow gap: providers 0 to
// 2, gap 3, days 4 to 6, gap 7, then the charts.
constexpr lxw_col_t kDayColumn = 4;
constexpr lxw_col_t kChartColumn = 8;
// Must equal the name WorkbookOutput::Create gives the sheet, as the charts' ranges find their
// cells by it.
constexpr char kSheet[] = "Totals";

// Keeps the first error of a run of calls.
struct FirstError {
    lxw_error error = LXW_NO_ERROR;
    // Later calls still run after an error, but their results no longer count.
    void operator()(lxw_error next) {
        if (error == LXW_NO_ERROR) {
            error = next;
        }
    }
};

// Writes only the two cells right of the label; the caller puts the label in col.
void PutTally(FirstError& check, lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col,
              const Tally& tally, const WorkbookFormats& formats) {
    check(worksheet_write_number(sheet, row, col + 1, static_cast<double>(tally.rows), nullptr));
    check(PutMoney(sheet, row, col + 2, tally.amountCents, formats));
}

void PutHeadings(FirstError& check, lxw_worksheet* sheet, lxw_col_t col, const char* first,
                 const WorkbookFormats& formats) {
    check(PutText(sheet, 0, col, first, formats.heading));
    check(PutText(sheet, 0, col + 1, "Rows", formats.heading));
    check(PutText(sheet, 0, col + 2, "Amount", formats.heading));
}

// A chart of the amounts in rows 1..count of the list at col, its categories shown in
// categoryFormat (nullptr: as the cells show them).
void InsertChart(lxw_workbook* book, lxw_worksheet* sheet, lxw_row_t at, uint8_t type,
                 const char* title, lxw_col_t col, lxw_row_t count, const char* categoryFormat,
                 FirstError& check) {
    lxw_chart* chart = workbook_add_chart(book, type);
    lxw_chart_series* series = chart_add_series(chart, nullptr, nullptr);
    // For three providers the categories are A2:A4 and the values C2:C4; the total in row 4,
    // counted from 0, stays out. A count of 0 would end the range before its start, so callers
    // must not pass it.
    chart_series_set_categories(series, kSheet, 1, col, count, col);
    chart_series_set_values(series, kSheet, 1, col + 2, count, col + 2);
    chart_title_set_name(chart, title);
    lxw_chart_font titleFont{};
    titleFont.size = 12;
    titleFont.bold = LXW_TRUE;
    chart_title_set_name_font(chart, &titleFont);
    chart_legend_set_position(chart, LXW_CHART_LEGEND_NONE);
    if (categoryFormat != nullptr) {
        chart_axis_set_num_format(chart->x_axis, categoryFormat);
    }
    lxw_chart_options place{};
    // Only the width is stretched; the library takes the zero left in y_scale as 1.
    place.x_scale = 1.3;
    check(worksheet_insert_chart_opt(sheet, at, kChartColumn, chart, &place));
}

}  // namespace

lxw_error WriteTotalsSheet(lxw_workbook* book, lxw_worksheet* sheet, const WorkbookFormats& formats,
                           const ReportTally& tally, DateNum firstDay, const ReportEnd& end) {
    FirstError check;
    for (const lxw_col_t first : {kProviderColumn, kDayColumn}) {
        check(worksheet_set_column(sheet, first, first, 13, nullptr));
        check(worksheet_set_column(sheet, first + 2, first + 2, 13, nullptr));
        check(worksheet_set_column(sheet, first + 3, first + 3, 3, nullptr));
    }
    PutHeadings(check, sheet, kProviderColumn, "Provider", formats);
    PutHeadings(check, sheet, kDayColumn, "Day", formats);

    // The loop below needs providers by row number, so the entries are listed by pointer; tally
    // must stay unchanged meanwhile.
    std::vector<const std::pair<const std::string, Tally>*> providers;
    for (const auto& provider : tally.ByProvider()) {
        providers.push_back(&provider);
    }
    const auto providerCount = static_cast<lxw_row_t>(providers.size());
    // A negative count becomes 0 first, as lxw_row_t is unsigned and -1 would turn into over four
    // billion rows.
    const auto dayCount = static_cast<lxw_row_t>(std::max(end.daysRead, 0));
    // One more than the longer list, for its total. With 3 providers and 5 days lastRow is 6: the
    // providers' total stands in row 4, the days' in row 6, and rows 5 and 6 have no provider
    // cells.
    const lxw_row_t lastRow = std::max(providerCount, dayCount) + 1;
    for (lxw_row_t row = 1; row <= lastRow; ++row) {
        if (row <= providerCount) {
            check(PutText(sheet, row, kProviderColumn, providers[row - 1]->first));
            PutTally(check, sheet, row, kProviderColumn, providers[row - 1]->second, formats);
        } else if (row == providerCount + 1) {
            check(PutText(sheet, row, kProviderColumn, "All providers", formats.heading));
            PutTally(check, sheet, row, kProviderColumn, tally.All(), formats);
        }
        if (row <= dayCount) {
            // Row 0 holds the headings, so row 1 is firstDay itself.
            const DateNum day = firstDay + static_cast<DateNum>(row - 1);
            check(PutDate(sheet, row, kDayColumn, day, formats));
            PutTally(check, sheet, row, kDayColumn, tally.OfDay(day), formats);
        } else if (row == dayCount + 1) {
            check(PutText(sheet, row, kDayColumn, "All days", formats.heading));
            PutTally(check, sheet, row, kDayColumn, tally.All(), formats);
        }
    }
    if (end.stopped) {
        // Leaves one empty row below the longer list.
        check(PutText(sheet, lastRow + 2, kProviderColumn, StopNote(end)));
    }
    worksheet_freeze_panes(sheet, 1, 0);
    if (dayCount > 0) {
        InsertChart(book, sheet, 1, LXW_CHART_COLUMN, "Amount per day", kDayColumn, dayCount,
                    "mm/dd", check);
    }
    if (providerCount > 0) {
        // Starts at row 17 to clear the chart above: at the library's default height of 288 pixels
        // and rows of 20, that one ends in row 15.
        InsertChart(book, sheet, 17, LXW_CHART_BAR, "Amount per provider", kProviderColumn,
                    providerCount, nullptr, check);
    }
    return check.error;
}
