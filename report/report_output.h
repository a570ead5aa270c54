// What the report run writes its report through: the header, one row per kept entry and the
// totals, into a file that is put in place only when complete. The file's name chooses the
// form: a workbook for a name ending in ".xlsx", the tab-separated file for any other.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "qlm32.h"
#include "report/report_options.h"
#include "report/row_format.h"

// One kept entry: its column texts, and the values behind the texts that a typed form
// writes as dates and numbers. The texts' views must stay valid until WriteRow returns.
struct ReportRow {
    RowTexts texts;
    DateNum procDate = 0;
    DateNum entryDate = 0;
    int32_t amountCents = 0;
};

// How the walk ended, for the totals.
struct ReportEnd {
    int32_t daysRead = 0;
    int32_t recordsRead = 0;
    bool stopped = false;  // the database stopped the walk on stoppedOn
    DateNum stoppedOn = 0;
    int16_t status = 0;  // the engine's error when stopped
};

// Where a walk of the procedure log puts its rows: the report's output, or the buffer in
// which a report job hands a day's rows back to the run that writes the report.
// A sink whose rows reach the file as FormatRow makes them, whatever came before: a report
// job may format its rows itself and hand over their bytes.
class FormattedRowSink {
  public:
    // Rows as FormatRow made them, back to back.
    virtual void WriteFormattedRows(std::string_view rows) = 0;

  protected:
    ~FormattedRowSink() = default;
};

class RowSink {
  public:
    virtual ~RowSink() = default;
    virtual void WriteRow(const ReportRow& row) = 0;
    // True once a write has failed; nothing more reaches the file after that.
    virtual bool Failed() const = 0;
    // This sink as one that takes formatted rows; nullptr when its rows are not FormatRow's.
    virtual FormattedRowSink* AsFormattedRowSink() { return nullptr; }
};

class ReportOutput : public RowSink {
  public:

    // Starts a new report for path, as ReportFile::Create does: a new private file beside
    // it, or a refusal with its reason in Refusal(). Returns false when refused.
    virtual bool Create(const char* path) = 0;
    virtual bool IsOpen() const = 0;
    virtual const std::string& Refusal() const = 0;

    // The header that repeats options, and the column headings.
    virtual void WriteHeader(const ReportOptions& options) = 0;
    virtual void WriteTotals(const ReportEnd& end) = 0;
    // Finishes the file and puts it in place of path. Returns false when anything failed;
    // then what path named before is left whole. The file is closed in every case.
    virtual bool Close() = 0;
    // As Close, for a run the database stopped: the file goes beside path under the name
    // StoppedReportName gives (ReportFile::CloseStopped), and what path names stays whole.
    virtual bool CloseStopped() = 0;
    // Where the last successful close put the file.
    virtual const std::string& PlacedPath() const = 0;
    // The SHA-256 of the whole file as 64 hex digits once Close succeeded; empty otherwise.
    virtual const std::string& Sha256Hex() const = 0;
};

// True when path names a workbook: it ends in ".xlsx", in any letter case.
bool NamesWorkbook(std::string_view path);

// The output that path's name asks for, not yet created.
std::unique_ptr<ReportOutput> MakeReportOutput(std::string_view path);
