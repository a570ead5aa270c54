// The report as an Office Open XML workbook: sheet Report with the header, the headings
// (frozen and filtered), one typed row per entry and the totals; sheet Totals with the sums
// per provider and per day and their charts. Written by libxlsxwriter in its constant-memory
// mode, so that a row costs no memory once written, then copied into a ReportFile, which
// puts it in place and hashes it as the tab-separated file is.
#pragma once

#include <xlsxwriter.h>

#include <array>
#include <optional>
#include <string>

#include "report/report_file.h"
#include "report/report_output.h"
#include "report/report_tally.h"
#include "report/workbook_cells.h"

class WorkbookOutput final : public ReportOutput {
  public:
    WorkbookOutput() = default;
    WorkbookOutput(const WorkbookOutput&) = delete;
    WorkbookOutput& operator=(const WorkbookOutput&) = delete;
    // Drops an unfinished workbook; the previous report stays as it was.
    ~WorkbookOutput() override;

    // ReportFile::Create's checks and new file; the workbook's own scratch files are unnamed
    // files in path's folder, so that patient data stays where the report goes and vanishes
    // with the process.
    bool Create(const char* path) override;
    bool IsOpen() const override { return file_.has_value() && file_->IsOpen(); }
    bool Failed() const override { return failed_; }
    const std::string& Refusal() const override { return refusal_; }

    void WriteHeader(const ReportOptions& options) override;
    void WriteRow(const ReportRow& row) override;
    void WriteTotals(const ReportEnd& end) override;
    bool Close() override { return Finish(false); }
    bool CloseStopped() override { return Finish(true); }
    const std::string& PlacedPath() const override { return placedPath_; }
    const std::string& Sha256Hex() const override { return sha256Hex_; }

  private:
    static constexpr int kMaxColumns = 15;

    void Check(lxw_error error);
    void PutCell(lxw_col_t col, const std::string& text);
    void PutNumber(lxw_col_t col, double value);
    void FitColumn(lxw_col_t col, size_t characters);
    bool CopyIntoFile();
    bool Finish(bool stopped);
    void Drop();

    std::optional<ReportFile> file_;
    std::string placedPath_;
    int scratchFd_ = -1;
    std::string folder_;
    lxw_workbook* book_ = nullptr;
    lxw_worksheet* report_ = nullptr;
    lxw_worksheet* totals_ = nullptr;
    WorkbookFormats formats_{};
    bool failed_ = false;
    std::string refusal_;
    std::string sha256Hex_;

    DateKind dateKind_ = DateKind::Entry;
    DateNum firstDay_ = 0;
    lxw_row_t row_ = 0;
    lxw_row_t headingRow_ = 0;
    lxw_col_t columns_ = 0;
    std::array<size_t, kMaxColumns> widths_{};
    ReportTally tally_;
};
