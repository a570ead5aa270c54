// The tab-separated report: each piece composed as the file's form has it and written at once.
#include "report/tab_separated_output.h"

#include "report/report_texts.h"

void TabSeparatedOutput::WriteHeader(const ReportOptions& options) {
    file_.WriteText(ComposeHeader(options));
}

void TabSeparatedOutput::WriteRow(const ReportRow& row) {
    FormatRow(row.texts, row_);
    file_.WriteBytes(row_.view());
}

void TabSeparatedOutput::WriteTotals(const ReportEnd& end) {
    file_.WriteText(ComposeTotals(end.daysRead, end.recordsRead));
}
