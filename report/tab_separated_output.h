// The report as the tab-separated text file: the header's and totals' texts and the rows
// formatted by FormatRow, through the checked, hashed ReportFile.
#pragma once

#include "report/report_file.h"
#include "report/report_output.h"

class TabSeparatedOutput final : public ReportOutput, public FormattedRowSink {
  public:
    bool Create(const char* path) override { return file_.Create(path); }
    bool IsOpen() const override { return file_.IsOpen(); }
    bool Failed() const override { return file_.Failed(); }
    const std::string& Refusal() const override { return file_.Refusal(); }

    void WriteHeader(const ReportOptions& options) override;
    void WriteRow(const ReportRow& row) override;
    FormattedRowSink* AsFormattedRowSink() override { return this; }
    void WriteFormattedRows(std::string_view rows) override { file_.WriteBytes(rows); }
    // The two totals. The file's form has no place for a stop: the run tells the user.
    void WriteTotals(const ReportEnd& end) override;
    bool Close() override { return file_.Close(); }
    bool CloseStopped() override { return file_.CloseStopped(); }
    const std::string& PlacedPath() const override { return file_.PlacedPath(); }
    const std::string& Sha256Hex() const override { return file_.Sha256Hex(); }

  private:
    ReportFile file_;
    RowBuffer row_;
};
