// Internal to the report run: the reading of one day of the procedure log, with the filters,
// the lookups and the rows of its records. A walk reads its days through one reader, in the
// report's own process or in a report job.
#pragma once

#include <cstdint>

#include "db/table_desc.h"
#include "qlm32.h"
#include "report/entry_texts.h"
#include "report/records.h"
#include "report/report_options.h"
#include "report/report_output.h"
#include "report/row_format.h"

enum class DayEnd {
    Read,         // every record of the day was read
    EngineError,  // the engine answered an error other than 101, or 160 on every repeat of
                  // a call: the walk stops on this day
    WriteFailed   // a write to the sink failed
};

class DayReader {
  public:
    // Reads options' records into rows for sink, repainting window through the current
    // progress sink. The seven report tables must be open (or have failed silently: then
    // every read answers an error).
    DayReader(HWND window, const ReportOptions& options, RowSink& sink);
    DayReader(const DayReader&) = delete;
    DayReader& operator=(const DayReader&) = delete;

    // Reads the records of day on the walk's date key, counting them and the rows written in
    // g_progressState (recordsRead, recordsWritten; the caller counts the days). On
    // EngineError, status is the engine's last error.
    DayEnd ReadDay(DateNum day, int16_t& status);
    // Records read so far whose row lacks data of a lookup that stayed busy or failed, or
    // that a billing type not read may have dropped.
    int32_t unreadRecords() const { return unreadRecords_; }
    // Rows written so far that refer to a record the database does not hold.
    int32_t rowsWithMissingRecords() const { return rowsWithMissingRecords_; }

  private:
    struct RowReads;

    // Reads record by its 4-byte id key; a record not read is zero. Returns the read's
    // answer.
    template <typename Record>
    int16_t Lookup(const TableDesc& table, int16_t keyNo, int32_t id, Record& record);
    // Reads a record by key into bytes, and zeroes it when it was not read (missing, busy or
    // failed). A read writes the whole record, so only the others need the zeros.
    template <size_t N>
    int16_t Read(const TableDesc& table, int16_t keyNo, const uint8_t* key, int16_t length,
                 uint8_t (&bytes)[N]);

    // Returns false when the row could not be written.
    bool ProcessRecord();
    void ReadInsurance(RowReads& reads);

    static constexpr int kPlanNameSize = column_limit::kPlanName + 1;

    HWND window_;
    const ReportOptions& options_;
    RowSink& sink_;
    int16_t keyNo_;

    ProcLogRecord log_{};
    PatientRecord patient_{};
    PatientRecord guarantor_{};
    AccountRecord account_{};
    ProcCodeRecord code_{};
    DefinitionRecord definition_{};
    CoverageRecord coverage_{};
    InsPlanRecord plan_{};

    int32_t primaryPlanId_ = 0;
    int32_t secondaryPlanId_ = 0;
    char primaryPlanName_[kPlanNameSize] = {};
    char secondaryPlanName_[kPlanNameSize] = {};

    EntryTexts entryTexts_;

    int32_t unreadRecords_ = 0;
    int32_t rowsWithMissingRecords_ = 0;
};
