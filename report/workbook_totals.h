// The workbook's sheet Totals: rows and amounts per provider and per day of the walk, their
// grand totals, and a chart of each, written once the walk has ended.
#pragma once

#include <xlsxwriter.h>

#include "report/report_output.h"
#include "report/report_tally.h"
#include "report/workbook_cells.h"

// Writes the sheet from tally: the providers in columns A to C, the days walked (from
// firstDay, end.daysRead of them, days without rows included) in E to G, each list closed
// by its total, a chart of each beside them, and the stop note when the walk stopped.
// Returns the first error of libxlsxwriter, or LXW_NO_ERROR.
lxw_error WriteTotalsSheet(lxw_workbook* book, lxw_worksheet* sheet, const WorkbookFormats& formats,
                           const ReportTally& tally, DateNum firstDay, const ReportEnd& end);
