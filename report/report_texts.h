// The report's own texts and decisions over one procedure-log record: the header that
// repeats the options, the column line, the totals, the record-kind, billing-type and
// provider filters, and the description rules. Pure functions; no database, no file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "report/records.h"
#include "report/report_options.h"

// The header (title, range, providers, billing types, record kind, empty line) followed by
// the column line, with "\n" line ends; the file writer turns them into CRLF.
std::string ComposeHeader(const ReportOptions& options);
// The two totals, "\n\nDays Read = [..]\nProcedure Log Records Read = [..]", no line end.
std::string ComposeTotals(int32_t daysRead, int32_t recordsRead);
// The totals' labels.
inline constexpr char kDaysReadLabel[] = "Days Read";
inline constexpr char kRecordsReadLabel[] = "Procedure Log Records Read";

// True when the record passes the record-kind filter of recordKind.
bool PassesRecordKind(RecordKind recordKind, const ProcLogRecord& log);
// True when billingType lies within the options' billing bounds (0 = no bound).
bool PassesBillingType(const ReportOptions& options, int32_t billingType);
// True when the record's provider ID lies within the options' provider bounds, compared
// as strncmp does over at most 4 characters; a bound of exactly "<ALL>" is no bound.
bool PassesProvider(const ReportOptions& options, const ProcLogRecord& log);

// Which lookups and texts a record that passed the filters gets.
enum class EntryClass {
    LedgerTransaction,  // 'Z' whose pay class is not 3: described by its pay class
    PostedOrInsurance,  // 'f', or any record of pay class 3: insurance columns
    OtherStatus         // every other procedure entry: described by its status
};
EntryClass ClassifyEntry(const ProcLogRecord& log);
// The definition type that describes a ledger transaction of pay class 1 (6) or 2 (9);
// 0 when the record needs no definition read.
uint8_t DefinitionTypeFor(const ProcLogRecord& log);
// The patient whose name goes in the Patient column: for 'Z' of pay class 1 or 2 its
// linkId, or the guarantor when that is 0; for every other record its patientId.
int32_t PatientIdFor(const ProcLogRecord& log);
// True when the Procedure Code column holds the code's text (types f, i, d, e, m); the
// others get a single blank.
bool ShowsProcedureCode(const ProcLogRecord& log);

// The name of a patient or guarantor as the Patient and Guarantor columns show it
// (PersonNameToText of the three name fields, size 100); empty for a zeroed record.
void PatientNameText(char (&text)[100], const PatientRecord& person);

struct DescriptionText {
    std::string_view text;  // valid while the records and the scratch buffer are
    bool fromDatabase;      // true for a code's description or a definition's text
};
// The Description of the record, by the rules in their order, with one leading '-' or
// '+' removed. code and definition are the buffers the run read for this record (zeros
// when not found); scratch holds the text of an unknown pay class.
DescriptionText Describe(const ProcLogRecord& log, const ProcCodeRecord& code,
                         const DefinitionRecord& definition, char (&scratch)[32]);
