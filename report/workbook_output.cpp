// The workbook writer. libxlsxwriter opens its output and its scratch files by name; it is
// given the names under /proc/self/fd of descriptors opened here, so that it writes into an
// unnamed file of the folder that ReportFile has checked and holds open, and no name it
// opens can be swapped for a link.
#include "report/workbook_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "report/report_texts.h"
#include "report/workbook_totals.h"

namespace {

// Streams the report into a workbook row by row, then copies the finished workbook into the
// report's file. A run goes Create, WriteHeader, WriteRow for each entry, WriteTotals, then Close
// or CloseStopped, which both end in Finish. The methods share row_, the next row to write; it
// only moves down, because constant-memory mode lets go of a row once a later one is begun. An
// error handed to Check sets failed_, after which WriteRow and WriteTotals do nothing and Finish
// places no file.
constexpr size_t kWidestColumn = 60;
constexpr size_t kCopyBlock = 1 << 16;

// Opening this name reaches whatever fd holds open: descriptor 7 gives /proc/self/fd/7. It works
// only while fd is open, so scratchFd_ must outlast workbook_close.
std::string DescriptorName(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

// The cells of a line, split at its tabs.
template <typename Put>
void ForEachCell(std::string_view line, Put put) {
    lxw_col_t col = 0;
    // Empty cells count, so that later ones keep their columns: "a\t\tb" gives column 0 "a",
    // column 1 an empty text and column 2 "b".
    for (;;) {
        const size_t tab = line.find('\t');
        put(col++, line.substr(0, tab));
        if (tab == std::string_view::npos) {
            return;
        }
        line.remove_prefix(tab + 1);
    }
}

}  // namespace

WorkbookOutput::~WorkbookOutput() {
    Drop();
}

// The book goes first, while the descriptors behind its names are still open. Each member returns
// to its empty state, so a second call, as from the destructor after Finish, does nothing.
void WorkbookOutput::Drop() {
    if (book_ != nullptr) {
        lxw_workbook_free(book_);
        book_ = nullptr;
    }
    if (scratchFd_ >= 0) {
        ::close(scratchFd_);
        scratchFd_ = -1;
    }
    file_.reset();
}

bool WorkbookOutput::Create(const char* path) {
    Drop();
    failed_ = false;
    refusal_.clear();
    sha256Hex_.clear();
    row_ = 0;
    widths_ = {};
    tally_ = ReportTally();
    file_.emplace();
    if (!file_->Create(path)) {
        refusal_ = file_->Refusal();
        Drop();
        return false;
    }
    scratchFd_ = ::openat(file_->FolderDescriptor(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (scratchFd_ < 0) {
        // Read before Drop, whose close may change errno.
        refusal_ = std::strerror(errno);
        Drop();
        return false;
    }
    // Kept in a member because options.tmpdir takes a bare pointer to it.
    folder_ = DescriptorName(file_->FolderDescriptor());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = folder_.data();
    book_ = workbook_new_opt(DescriptorName(scratchFd_).c_str(), &options);
    if (book_ == nullptr) {
        refusal_ = "The workbook could not be started";
        Drop();
        return false;
    }
    report_ = workbook_add_worksheet(book_, "Report");
    totals_ = workbook_add_worksheet(book_, "Totals");
    formats_ = AddWorkbookFormats(book_);
    return true;
}

// Errors stick: a later success does not clear failed_, only the next Create does.
void WorkbookOutput::Check(lxw_error error) {
    if (error != LXW_NO_ERROR) {
        failed_ = true;
    }
}

// Keeps the widest text seen, capped: a text of 75 counts as 60, which WriteTotals turns into a
// width of 62.
void WorkbookOutput::FitColumn(lxw_col_t col, size_t characters) {
    if (col < kMaxColumns) {
        widths_[col] = std::max(widths_[col], std::min(characters, kWidestColumn));
    }
}

void WorkbookOutput::PutCell(lxw_col_t col, const std::string& text) {
    Check(PutText(report_, row_, col, text));
    FitColumn(col, text.size());
}

// Fits no width, so the column stays as wide as its heading asks.
void WorkbookOutput::PutNumber(lxw_col_t col, double value) {
    Check(worksheet_write_number(report_, row_, col, value, nullptr));
}

void WorkbookOutput::WriteHeader(const ReportOptions& options) {
    // Kept for later: dateKind_ picks the date that WriteRow tallies by, firstDay_ starts the day
    // list of the Totals sheet.
    dateKind_ = options.dateKind;
    firstDay_ = options.fromDate;
    const std::string header = ComposeHeader(options);
    // Every piece of the header in a row of its own, so that none is cut by the next; the
    // last line, the headings, across the columns.
    const size_t headingsStart = header.rfind('\n', header.size() - 2) + 1;
    // The search for headingsStart began at size() - 2 to pass over the closing newline. For
    // "A\tB\nC\tD\n" it finds the newline at 3, so pieces is "A\tB\n" and the headings are "C\tD".
    // As pieces ends in a newline, the loop below finds a separator each time.
    std::string_view pieces = std::string_view(header).substr(0, headingsStart);
    while (!pieces.empty()) {
        const size_t end = pieces.find_first_of("\t\n");
        Check(PutText(report_, row_++, 0, pieces.substr(0, end), formats_.heading));
        pieces.remove_prefix(end + 1);
    }
    headingRow_ = row_;
    ForEachCell(std::string_view(header).substr(headingsStart, header.size() - headingsStart - 1),
                [&](lxw_col_t col, std::string_view heading) {
                    Check(PutText(report_, row_, col, heading, formats_.heading));
                    FitColumn(col, heading.size());
                    // The last heading leaves the count of columns here, for the filter and the
                    // widths.
                    columns_ = col + 1;
                });
    ++row_;
    // Constant-memory mode takes no range over rows already written: the filter starts on
    // the headings alone and is stretched over the rows once they are all written.
    Check(worksheet_autofilter(report_, headingRow_, 0, headingRow_, columns_ - 1));
}

void WorkbookOutput::WriteRow(const ReportRow& row) {
    if (failed_) {
        return;
    }
    const RowTexts& t = row.texts;
    Check(PutDate(report_, row_, 0, row.procDate, formats_));
    Check(PutDate(report_, row_, 1, row.entryDate, formats_));
    FitColumn(0, column_limit::kDate);
    FitColumn(1, column_limit::kDate);
    PutNumber(2, t.billingType);
    PutCell(3, CellText(t.guarantor, column_limit::kName));
    PutCell(4, CellText(t.patient, column_limit::kName));
    PutCell(5, CellText(t.procedureCode, column_limit::kProcedureCode));
    PutCell(6, CellText(t.description, column_limit::kDescription));
    PutCell(7, CellText(t.tooth, column_limit::kTooth));
    PutCell(8, CellText(t.surface, column_limit::kSurface));
    Check(PutMoney(report_, row_, 9, row.amountCents, formats_));
    // The cell holds a number, so the width is taken from the amount's text.
    FitColumn(9, t.amount.size());
    const std::string provider = CellText(t.provider, column_limit::kProvider);
    PutCell(10, provider);
    // The tally's key is the provider text as cut for the cell, so the Totals sheet names
    // providers just as this column does.
    tally_.Add(provider, dateKind_ == DateKind::Procedure ? row.procDate : row.entryDate,
               row.amountCents);
    if (t.includeInsurance) {
        lxw_col_t col = 11;
        // A plan with id 0 takes no columns. With both plans the cells fill columns 11 to 14, the
        // last that widths_ has room for.
        const auto putPlan = [&](int32_t id, std::string_view name) {
            if (id != 0) {
                PutCell(col, CellText(name, column_limit::kPlanName));
                PutNumber(col + 1, id);
                col += 2;
            }
        };
        putPlan(t.primaryPlanId, t.primaryPlanName);
        putPlan(t.secondaryPlanId, t.secondaryPlanName);
    }
    ++row_;
}

void WorkbookOutput::WriteTotals(const ReportEnd& end) {
    if (failed_) {
        return;
    }
    // Taken before row_ moves on. With the headings in row 5 and three entries, row_ is 9 and
    // lastEntry 8; with no entries lastEntry is the heading row itself.
    const lxw_row_t lastEntry = row_ - 1;
    // Two empty rows before the totals, where the tab-separated file has its empty lines.
    row_ += 2;
    Check(PutText(report_, row_, 0, kDaysReadLabel));
    PutNumber(1, end.daysRead);
    ++row_;
    Check(PutText(report_, row_, 0, kRecordsReadLabel));
    PutNumber(1, end.recordsRead);
    if (end.stopped) {
        row_ += 2;
        Check(PutText(report_, row_, 0, StopNote(end)));
    }
    // Widths can wait until all texts are measured, since the library writes the column settings
    // only when the book is closed.
    for (lxw_col_t col = 0; col < columns_; ++col) {
        Check(worksheet_set_column(report_, col, col, static_cast<double>(widths_[col] + 2),
                                   nullptr));
    }
    worksheet_freeze_panes(report_, headingRow_ + 1, 0);
    // Set directly in the library's struct, which is read at closing; the totals below stay
    // outside the filter.
    report_->autofilter.last_row = lastEntry;
    Check(WriteTotalsSheet(book_, totals_, formats_, tally_, firstDay_, end));
}

bool WorkbookOutput::CopyIntoFile() {
    char block[kCopyBlock];
    for (off_t at = 0;;) {
        // Reads at its own offset, so the position of scratchFd_ does not matter.
        const ssize_t got = ::pread(scratchFd_, block, sizeof block, at);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            // Write errors are not looked at block by block; file_ remembers them and is asked
            // once at the end.
            return !file_->Failed();
        }
        file_->WriteBytes({block, static_cast<size_t>(got)});
        at += got;
    }
}

bool WorkbookOutput::Finish(bool stopped) {
    placedPath_.clear();
    if (!file_.has_value()) {
        return !failed_;
    }
    if (!failed_) {
        const lxw_error closed = workbook_close(book_);
        book_ = nullptr;  // closing frees it, written or not
        // The order matters: the book must be closed before its bytes are complete, and file_ is
        // closed, which puts it in place, only after a full copy. If an earlier step fails, Drop
        // abandons file_ instead.
        failed_ = closed != LXW_NO_ERROR || !CopyIntoFile() ||
                  !(stopped ? file_->CloseStopped() : file_->Close());
    }
    if (!failed_) {
        // Fetched now because Drop destroys file_.
        sha256Hex_ = file_->Sha256Hex();
        placedPath_ = file_->PlacedPath();
    }
    Drop();
    return !failed_;
}
