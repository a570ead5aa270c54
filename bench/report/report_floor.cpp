// The floor of the peer benchmark: the report's rows (all records by entry date, no
// insurance columns) with every lookup answered from flat in-memory arrays indexed by id
// instead of the engine, and the same filters, texts, row formatter and buffered file
// writer. The tables are loaded from the database first; only the rows are timed.
//   report_floor DATA_FOLDER FROM TO OUT   (FROM, TO: YYYY-MM-DD)
// Prints "rows N seconds S" for the rows written between the header and the totals.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "db/table_desc.h"
#include "qlm32.h"
#include "qlmdb32.h"
#include "report/entry_texts.h"
#include "report/records.h"
#include "report/report_file.h"
#include "report/report_options.h"
#include "report/report_texts.h"
#include "report/row_format.h"

namespace {

// Every record of a table in the order of keyNo, read through a set from the table's start.
template <class Record>
std::vector<Record> ReadTable(XRB_SESSION session, int16_t tableNo, int16_t keyNo) {
    std::vector<Record> records;
    const XRB_FILE file = XRB_OpenFile(session, tableNo);
    Record record{};
    // StartSet itself delivers the first record, so the empty() test lets the first pass through
    // without a step. With three records the loop pushes the first, steps twice, and ends when the
    // third step returns 0. If no set starts, the result is empty.
    for (XRB_SET set = XRB_StartSet(file, keyNo, 0, nullptr, record.bytes, 0);
         set != 0 && (records.empty() || XRB_NextRecInSet(set, record.bytes) != 0);) {
        records.push_back(record);
    }
    return records;
}

// A table's records in an array indexed by their id; an id with no record, or outside the
// array, reads as the zeroed record a missing one reads as in the report.
template <class Record>
class ById {
  public:
    template <class IdOf>
    ById(const std::vector<Record>& records, IdOf idOf) {
        int32_t most = -1;
        for (const Record& r : records) {
            most = std::max(most, idOf(r));
        }
        records_.resize(static_cast<size_t>(most + 1));
        for (const Record& r : records) {
            if (const int32_t id = idOf(r); id >= 0) {
                records_[static_cast<size_t>(id)] = r;
            }
        }
    }
    const Record& operator[](int32_t id) const {
        static const Record kMissing{};
        return id >= 0 && static_cast<size_t>(id) < records_.size()
                   ? records_[static_cast<size_t>(id)]
                   : kMissing;
    }

  private:
    std::vector<Record> records_;
};

bool ParseDay(const char* text, DateNum& day) {
    int year = 0;
    int month = 0;
    int dayOfMonth = 0;
    // All three numbers must be present. Text after the third is ignored, so 2024-03-05x reads as
    // 2024-03-05.
    if (std::sscanf(text, "%d-%d-%d", &year, &month, &dayOfMonth) != 3) {
        return false;
    }
    day = QLM_DateIn(static_cast<int16_t>(year), static_cast<int16_t>(month),
                     static_cast<int16_t>(dayOfMonth));
    return day != 0;
}

}  // namespace

int main(int argc, char** argv) {
    ReportOptions options = DefaultReportOptions();
    options.dateKind = DateKind::Entry;
    options.recordKind = RecordKind::All;
    options.includeInsurance = 0;
    std::strcpy(options.fromProvider, kAllProviders);
    std::strcpy(options.toProvider, kAllProviders);
    if (argc != 5 || !ParseDay(argv[2], options.fromDate) || !ParseDay(argv[3], options.toDate)) {
        std::fprintf(stderr, "usage: report_floor DATA_FOLDER FROM TO OUT (YYYY-MM-DD)\n");
        return 2;
    }
    if (XRB_InitDataBase(argv[1]) != XRB_INIT_READY) {
        std::fprintf(stderr, "report_floor: no database in %s\n", argv[1]);
        return 4;
    }
    const XRB_SESSION session = XRB_StartSession(1);
    const auto log =
        ReadTable<ProcLogRecord>(session, ProcLogTable.firstKeyNo, ProcLogRecord::kEntryDateKey);
    const ById<PatientRecord> patients(
        ReadTable<PatientRecord>(session, PatientTable.firstKeyNo, PatientRecord::kIdKey),
        [](const PatientRecord& r) { return record_bytes::ReadInt32(r.bytes, 0); });
    const ById<AccountRecord> accounts(
        ReadTable<AccountRecord>(session, AccountTable.firstKeyNo, AccountRecord::kGuarantorKey),
        [](const AccountRecord& r) { return record_bytes::ReadInt32(r.bytes, 0); });
    const ById<ProcCodeRecord> codes(
        ReadTable<ProcCodeRecord>(session, ProcCodeTable.firstKeyNo, ProcCodeRecord::kIdKey),
        [](const ProcCodeRecord& r) { return record_bytes::ReadInt32(r.bytes, 60); });
    // A definition's id: its type and number, the two bytes of its key.
    const ById<DefinitionRecord> definitions(
        ReadTable<DefinitionRecord>(session, DefinitionTable.firstKeyNo,
                                    DefinitionRecord::kTypeNumberKey),
        [](const DefinitionRecord& r) { return r.defType() * 256 + r.defNumber(); });
    XRB_EndSession(session);

    const auto start = std::chrono::steady_clock::now();
    ReportFile file;
    if (!file.Create(argv[4])) {
        std::fprintf(stderr, "report_floor: cannot open %s\n", argv[4]);
        return 5;
    }
    file.WriteText(ComposeHeader(options));
    int32_t read = 0;
    int32_t written = 0;
    EntryTexts entryTexts;
    RowBuffer row;
    for (const ProcLogRecord& entry : log) {
        if (entry.entryDate() < options.fromDate || entry.entryDate() > options.toDate) {
            continue;
        }
        ++read;
        if (!PassesRecordKind(options.recordKind, entry)) {
            continue;
        }
        char patientName[100];
        char guarantorName[100];
        PatientNameText(patientName, patients[PatientIdFor(entry)]);
        PatientNameText(guarantorName, patients[entry.guarantorId()]);
        const int32_t billingType = accounts[entry.guarantorId()].billingType();
        if (!PassesBillingType(options, billingType) || !PassesProvider(options, entry)) {
            continue;
        }
        const ProcCodeRecord& code = codes[entry.linkId()];
        const uint8_t definitionType = DefinitionTypeFor(entry);
        const DefinitionRecord& definition =
            definitions[definitionType == 0 ? -1 : definitionType * 256 + entry.subType()];
        MakeEntryTexts(nullptr, entry, code, definition, entryTexts);
        const RowTexts texts =
            RowTextsFor(entry, code, entryTexts, billingType, guarantorName, patientName);
        FormatRow(texts, row);
        file.WriteBytes(row.view());
        ++written;
    }
    const int32_t days = options.toDate - options.fromDate + 1;
    file.WriteText(ComposeTotals(days, read));
    if (!file.Close()) {
        std::fprintf(stderr, "report_floor: cannot write %s\n", argv[4]);
        return 5;
    }
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    std::printf("rows %d seconds %.3f\n", written, seconds.count());
    return 0;
}
