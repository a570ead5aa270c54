// One day of the report's walk: a set on the procedure log's date key, each record through
// the record-kind, billing-type and provider filters, the lookups of a kept record, and its
// row. The buffers are zeroed exactly where a missing record must read as zeros.
#include "report/day_reader.h"

#include <cstring>

#include "db/db_layer.h"
#include "db/keyed_reads.h"
#include "report/progress.h"
#include "report/report_texts.h"

namespace {

// Calls repeated while the engine answers "changed while read" (160), in all.
constexpr int kMaxChangedCalls = 6;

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

// A text field as a terminated text, even when it fills its field.
template <size_t N>
void CopyField(char (&out)[N], std::string_view field) {
    const size_t n = field.copy(out, N - 1);
    out[n] = '\0';
}

}  // namespace

// What the lookups whose data reaches one row came to.
struct DayReader::RowReads {
    bool unread = false;   // a read stayed busy or failed: the row is not as stored
    bool missing = false;  // a read found no record for a reference of the row
    static bool Unread(int16_t answer) { return answer != 0 && answer != XRB_NO_RECORD; }
    // Notes the answer of a read for reference (0: the record refers to nothing there).
    void Note(int16_t answer, int32_t reference) {
        unread = unread || Unread(answer);
        missing = missing || (answer == XRB_NO_RECORD && reference != 0);
    }
};

DayReader::DayReader(HWND window, const ReportOptions& options, RowSink& sink)
    : window_(window),
      options_(options),
      sink_(sink),
      keyNo_(options.dateKind == DateKind::Procedure ? ProcLogRecord::kProcDateKey
                                                      : ProcLogRecord::kEntryDateKey) {}

template <typename Record>
int16_t DayReader::Lookup(const TableDesc& table, int16_t keyNo, int32_t id, Record& record) {
    uint8_t key[4];
    record_bytes::WriteInt32(key, 0, id);
    return Read(table, keyNo, key, sizeof key, record.bytes);
}

template <size_t N>
int16_t DayReader::Read(const TableDesc& table, int16_t keyNo, const uint8_t* key,
                        int16_t length, uint8_t (&bytes)[N]) {
    const int16_t answer = ReadRecordByKey(window_, table, keyNo, key, length, bytes);
    if (answer != 0) {
        std::memset(bytes, 0, N);
    }
    return answer;
}

DayEnd DayReader::ReadDay(DateNum day, int16_t& status) {
    uint8_t keyValue[ProcLogRecord::kKeyLength];
    record_bytes::WriteInt32(keyValue, 0, day);
    DbMakeKey(keyNo_, keyValue);
    std::memset(log_.bytes, 0, sizeof log_.bytes);
    Fetch fetch = FetchWithRepeats(
        [&] { return DbStartSet(keyNo_, keyValue, log_.bytes, ProcLogRecord::kKeyLength); });
    while (fetch == Fetch::Record) {
        if (!ProcessRecord()) {
            return DayEnd::WriteFailed;
        }
        fetch = FetchWithRepeats([&] { return DbNextInSet(keyNo_, log_.bytes); });
    }
    if (fetch == Fetch::Stop) {
        status = dbLayer.status.lastError;
        return DayEnd::EngineError;
    }
    return DayEnd::Read;
}

void DayReader::ReadInsurance(RowReads& reads) {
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
bool DayReader::ProcessRecord() {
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
    if (guarantorId == patientId) {
        // A patient who is their own guarantor (about half the entries) is one record.
        std::memcpy(guarantorName, patientName, sizeof guarantorName);
    } else {
        reads.Note(Lookup(PatientTable, PatientRecord::kIdKey, guarantorId, guarantor_),
                   guarantorId);
        PatientNameText(guarantorName, guarantor_);
    }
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
    sink_.WriteRow(row);
    primaryPlanId_ = 0;
    secondaryPlanId_ = 0;
    if (sink_.Failed()) {
        return false;
    }

    ++g_progressState.recordsWritten;
    ForcedRepaint(window_, g_progressState.recordsWritten % 100 == 0);
    return true;
}

