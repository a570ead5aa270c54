// The report's walk: one set per day on the procedure log's date key, each record through
// the record-kind, billing-type and provider filters, the lookups of a kept record, and
// its row. The buffers are zeroed exactly where a missing record must read as zeros.
#include "report/report_walk.h"

#include <cstring>

#include "common/calendar.h"
#include "db/db_layer.h"
#include "db/keyed_reads.h"
#include "db/table_desc.h"
#include "report/entry_texts.h"
#include "report/progress.h"
#include "report/records.h"
#include "report/report_texts.h"

namespace {

// Calls repeated while the engine answers "changed while read" (160), in all.
constexpr int kMaxChangedCalls = 6;
constexpr int kPlanNameSize = column_limit::kPlanName + 1;

void ForcedRepaint(HWND window, bool draw) {
    if (draw) {
        g_progressState.showProgress = 1;
    }
    CurrentProgressSink().ForceRepaint(window);
    g_progressState.showProgress = 0;
}

enum class Fetch { Record, DayEnd, Stop };

// Makes the engine call until it reads a record, ends the day (101) or fails otherwise. A
// call that answered 160 kMaxChangedCalls times made no progress: its buffer holds the last
// record again (or nothing), and the next call would repeat it, so the walk stops there.
template <typename Call>
Fetch FetchWithRepeats(Call call) {
    for (int changed = 0;;) {
        if (call() == 0) {
            return Fetch::Record;
        }
        const int16_t error = dbLayer.status.lastError;
        if (error == XRB_NO_RECORD) {
            return Fetch::DayEnd;
        }
        if (error != XRB_CHANGED) {
            return Fetch::Stop;
        }
        if (++changed >= kMaxChangedCalls) {
            return Fetch::Stop;
        }
    }
}

// What the lookups whose data reaches one row came to.
struct RowReads {
    bool unread = false;   // a read stayed busy or failed: the row is not as stored
    bool missing = false;  // a read found no record for a reference of the row
    static bool Unread(int16_t answer) { return answer != 0 && answer != XRB_NO_RECORD; }
    // Notes the answer of a read for reference (0: the record refers to nothing there).
    void Note(int16_t answer, int32_t reference) {
        unread = unread || Unread(answer);
        missing = missing || (answer == XRB_NO_RECORD && reference != 0);
    }
};

// A text field as a terminated text, even when it fills its field.
template <size_t N>
void CopyField(char (&out)[N], std::string_view field) {
    const size_t n = field.copy(out, N - 1);
    out[n] = '\0';
}

class Walk {
  public:
    Walk(HWND window, const ReportOptions& options, ReportOutput& output)
        : window_(window), options_(options), output_(output) {}

    WalkResult Run();

  private:
    // Reads record by its 4-byte id key; a record not read is zero. Returns the read's
    // answer.
    template <typename Record>
    int16_t Lookup(const TableDesc& table, int16_t keyNo, int32_t id, Record& record) {
        uint8_t key[4];
        record_bytes::WriteInt32(key, 0, id);
        return Read(table, keyNo, key, sizeof key, record.bytes);
    }
    // Reads a record by key into bytes, and zeroes it when it was not read (missing, busy or
    // failed). A read writes the whole record, so only the others need the zeros.
    template <size_t N>
    int16_t Read(const TableDesc& table, int16_t keyNo, const uint8_t* key, int16_t length,
                 uint8_t (&bytes)[N]) {
        const int16_t answer = ReadRecordByKey(window_, table, keyNo, key, length, bytes);
        if (answer != 0) {
            std::memset(bytes, 0, N);
        }
        return answer;
    }

    // Returns false when the row could not be written.
    bool ProcessRecord();
    void ReadInsurance(RowReads& reads);

    HWND window_;
    const ReportOptions& options_;
    ReportOutput& output_;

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

WalkResult Walk::Run() {
    const int16_t keyNo = options_.dateKind == DateKind::Procedure ? ProcLogRecord::kProcDateKey
                                                                   : ProcLogRecord::kEntryDateKey;
    g_progressState.daysRead = 0;
    g_progressState.recordsRead = 0;
    g_progressState.recordsWritten = 0;
    DateNum day = options_.fromDate;
    while (day <= options_.toDate) {
        ++g_progressState.daysRead;
        g_progressState.currentDay = day;
        ForcedRepaint(window_, true);

        uint8_t keyValue[ProcLogRecord::kKeyLength];
        record_bytes::WriteInt32(keyValue, 0, day);
        DbMakeKey(keyNo, keyValue);
        std::memset(log_.bytes, 0, sizeof log_.bytes);
        Fetch fetch = FetchWithRepeats(
            [&] { return DbStartSet(keyNo, keyValue, log_.bytes, ProcLogRecord::kKeyLength); });
        while (fetch == Fetch::Record) {
            if (!ProcessRecord()) {
                return {WalkEnd::WriteFailed, 0, unreadRecords_, rowsWithMissingRecords_};
            }
            fetch = FetchWithRepeats([&] { return DbNextInSet(keyNo, log_.bytes); });
        }
        if (fetch == Fetch::Stop) {
            return {WalkEnd::EngineError, dbLayer.status.lastError, unreadRecords_,
                    rowsWithMissingRecords_};
        }
        const DateNum previous = day;
        // A day past the library's last year comes back as 0 (or not moved): the range
        // ends there, or the walk would start again from no date and never end.
        if (StepDate(&day, 1, 1) == 0 || day <= previous) {
            break;
        }
    }
    return {WalkEnd::Completed, 0, unreadRecords_, rowsWithMissingRecords_};
}

void Walk::ReadInsurance(RowReads& reads) {
    const int32_t coverageId = log_.coverageId();
    reads.Note(Lookup(CoverageTable, CoverageRecord::kIdKey, coverageId, coverage_), coverageId);
    primaryPlanId_ = coverage_.planId();
    reads.Note(Lookup(InsPlanTable, InsPlanRecord::kIdKey, primaryPlanId_, plan_), primaryPlanId_);
    CopyField(primaryPlanName_, plan_.planName());
    secondaryPlanId_ = coverage_.secondaryCoverageId();
    secondaryPlanName_[0] = '\0';
    if (secondaryPlanId_ > 0) {
        reads.Note(Lookup(CoverageTable, CoverageRecord::kIdKey, secondaryPlanId_, coverage_),
                   secondaryPlanId_);
        secondaryPlanId_ = coverage_.planId();
        reads.Note(Lookup(InsPlanTable, InsPlanRecord::kIdKey, secondaryPlanId_, plan_),
                   secondaryPlanId_);
        CopyField(secondaryPlanName_, plan_.planName());
    }
}

// The lookups of a record that passed the kind filter, the other filters, and its row.
bool Walk::ProcessRecord() {
    ++g_progressState.recordsRead;
    ForcedRepaint(window_, g_progressState.recordsRead % 100 == 0);
    if (!PassesRecordKind(options_.recordKind, log_)) {
        return true;
    }
    char patientName[100];
    char guarantorName[100];
    const int32_t patientId = PatientIdFor(log_);
    const int32_t guarantorId = log_.guarantorId();
    RowReads reads;
    reads.Note(Lookup(PatientTable, PatientRecord::kIdKey, patientId, patient_), patientId);
    PatientNameText(patientName, patient_);
    reads.Note(Lookup(PatientTable, PatientRecord::kIdKey, guarantorId, guarantor_), guarantorId);
    PatientNameText(guarantorName, guarantor_);
    const int16_t accountRead =
        Lookup(AccountTable, AccountRecord::kGuarantorKey, guarantorId, account_);
    reads.Note(accountRead, guarantorId);
    const int32_t billingType = account_.billingType();
    if (!PassesBillingType(options_, billingType)) {
        // A billing type that was not read may have dropped a row that belongs in the report.
        unreadRecords_ += RowReads::Unread(accountRead) ? 1 : 0;
        return true;
    }
    if (!PassesProvider(options_, log_)) {
        return true;
    }

    const int16_t codeRead = Lookup(ProcCodeTable, ProcCodeRecord::kIdKey, log_.linkId(), code_);
    // Only some rows print their code: the others do not miss it.
    if (ShowsProcedureCode(log_)) {
        reads.Note(codeRead, log_.linkId());
    }
    if (const uint8_t definitionType = DefinitionTypeFor(log_); definitionType != 0) {
        const uint8_t key[DefinitionRecord::kKeyLength] = {definitionType, log_.subType()};
        reads.Note(Read(DefinitionTable, DefinitionRecord::kTypeNumberKey, key, sizeof key,
                        definition_.bytes),
                   definitionType);
    }
    if (ClassifyEntry(log_) == EntryClass::PostedOrInsurance && options_.includeInsurance == 1) {
        ReadInsurance(reads);
    }
    unreadRecords_ += reads.unread ? 1 : 0;
    rowsWithMissingRecords_ += reads.missing ? 1 : 0;
    MakeEntryTexts(window_, log_, code_, definition_, entryTexts_);

    ReportRow row{RowTextsFor(log_, code_, entryTexts_, billingType, guarantorName, patientName),
                  log_.procDate(), log_.entryDate(), log_.amount()};
    row.texts.includeInsurance = options_.includeInsurance == 1;
    row.texts.primaryPlanId = primaryPlanId_;
    row.texts.primaryPlanName = primaryPlanName_;
    row.texts.secondaryPlanId = secondaryPlanId_;
    row.texts.secondaryPlanName = secondaryPlanName_;
    output_.WriteRow(row);
    primaryPlanId_ = 0;
    secondaryPlanId_ = 0;
    if (output_.Failed()) {
        return false;
    }

    ++g_progressState.recordsWritten;
    ForcedRepaint(window_, g_progressState.recordsWritten % 100 == 0);
    return true;
}

}  // namespace

WalkResult WalkProcedureLog(HWND window, const ReportOptions& options, ReportOutput& output) {
    return Walk(window, options, output).Run();
}
