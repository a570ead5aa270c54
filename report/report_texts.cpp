// The report's header, totals, filters and description rules.
#include "report/report_texts.h"

#include <charconv>
#include <cstring>

#include "common/calendar.h"
#include "common/names_money.h"

namespace {

// A bound of 8 bytes as a text, never read past its field.
std::string_view BoundText(const char (&bound)[kProviderBoundSize]) {
    return record_bytes::ReadText(reinterpret_cast<const uint8_t*>(bound), 0, kProviderBoundSize);
}

bool IsNoBound(const char (&bound)[kProviderBoundSize]) {
    return BoundText(bound) == kAllProviders;
}

std::string DateText(DateNum date) {
    char text[12] = {};
    DateToText(text, date);
    return text;
}

std::string BillingBoundText(int32_t bound) {
    return bound == 0 ? std::string(kAllProviders) : std::to_string(bound);
}

std::string_view RecordKindText(const ReportOptions& options) {
    switch (options.recordKind) {
        case RecordKind::All:
            return "All\n\n";
        case RecordKind::AllButSpecial:
            return "All, except Special Adj and Init Bal\n\n";
        case RecordKind::SpecialAdjustments:
            return "Special Adjustments Only\n\n";
        case RecordKind::InitialBalances:
            return "Initial Balances Only\n\n";
        case RecordKind::LedgerTransactions:
            break;
    }
    // The ledger choice comes here because its text depends on includeInsurance; a value outside
    // the enum would get the ledger text too.
    return options.includeInsurance == 1
               ? "Ledger Transactions Only - Include Insurance Information\n\n"
               : "Ledger Transactions Only\n\n";
}

// strncmp over at most 4 characters of two zero-terminated texts.
int CompareProvider(std::string_view id, std::string_view bound) {
    // string_view::copy writes no terminator, so the zeroed arrays, each one longer than what is
    // copied, supply it. Only four characters count: a bound "ABCDE" equals the ID "ABCD".
    char a[5] = {};
    char b[kProviderBoundSize + 1] = {};
    id.copy(a, 4);
    bound.copy(b, kProviderBoundSize);
    // A shorter text sorts before a longer one that it begins: "AB" comes before "ABC".
    return std::strncmp(a, b, 4);
}

std::string_view StatusText(char recordType) {
    // Describe sends only EntryClass::OtherStatus here, so neither 'f' nor 'Z' arrives. The names
    // are written to the cell as they stand; nothing looks them up.
    switch (recordType) {
        case '_':
            return "IDD_S_PRE_AUTH";
        case 'd':
            return "IDD_S_EXISTING";
        case 'e':
            return "IDD_S_EXIST_THIS_PROV";
        case 'i':
            return "IDD_TREATMENTPLAN1";
        case 'j':
            return "IDD_TREATMENTPLAN2";
        case 'k':
            return "IDD_TREATMENTPLAN3";
        case 'l':
            return "IDD_PERIO_CHARTING";
        case 'm':
            return "IDD_CONDITION";
        case 'n':
            return "IDD_PRIM_PERM";
        default:
            return "????????????????????";
    }
}

DescriptionText LedgerText(const ProcLogRecord& log, const DefinitionRecord& definition,
                           char (&scratch)[32]) {
    // Pay class 3 has no case because ClassifyEntry puts it under PostedOrInsurance.
    switch (log.payClass()) {
        case 0:
            // Six dashes in front on purpose: the Description drops one leading '-', so the
            // file shows five. A text of the program's own: it gets no formula apostrophe.
            return {log.subType() != 0 ? "Initial Balance" : "------ Balance Forward ------",
                    false};
        case 1:
        case 2:
            // Pay classes 1 and 2 are also the ones for which DefinitionTypeFor gives a type other
            // than 0; the two places must change together.
            return {definition.defText(), true};
        case 4:
            return {"Finance Charge", false};
        case 5:
            return {"PAYCLASS_PAYBOOK", false};
        case 6:
            return {"PAYCLASS_PREAUTHOR", false};
        case 7:
            return {"Special Adj", false};
        case 8:
            return {"Late Charge", false};
        default: {
            constexpr std::string_view prefix = "Unknown PAYCLASS=[";
            char* out = scratch + prefix.copy(scratch, prefix.size());
            // The limit stops one byte short of the end of scratch to leave room for the ']'. Pay
            // class 9 gives "Unknown PAYCLASS=[9]".
            out = std::to_chars(out, scratch + sizeof scratch - 1, log.payClass()).ptr;
            *out++ = ']';
            // The view points into the caller's scratch, not into a local, so it outlives this
            // function; it has no terminating zero and must be used with its length.
            return {std::string_view(scratch, static_cast<size_t>(out - scratch)), false};
        }
    }
}

}  // namespace

std::string ComposeHeader(const ReportOptions& options) {
    std::string header = "Procedure Log Report\t";
    header += options.dateKind == DateKind::Entry ? "Entry Date Range " : "Procedure Date Range ";
    header += DateText(options.fromDate);
    header += " - ";
    header += DateText(options.toDate);
    header += "\tProviders: ";
    header += BoundText(options.fromProvider);
    header += " to ";
    header += BoundText(options.toProvider);
    header += "\tBilling Type: ";
    header += BillingBoundText(options.fromBillingType);
    header += " to ";
    header += BillingBoundText(options.toBillingType);
    header += "\n";
    // This text ends in two line ends, the second of which makes the empty line above the column
    // headings.
    header += RecordKindText(options);
    header +=
        "P-Date\tE-Date\tBT\tGuarantor\tPatient\tProcedure Code\tDescription\tTH\tSurf\tAmt\tProv";
    // Eleven headings, or fifteen with the insurance columns; the rows must carry the same number
    // of cells. Only includeInsurance is asked here, not the record kind.
    header += options.includeInsurance == 1 ? "\tPr Ins Plan\tPr Ins ID\tSec Ins Plan\tSec Ins ID\n"
                                            : "\n";
    return header;
}

std::string ComposeTotals(int32_t daysRead, int32_t recordsRead) {
    // The first operand has to be a std::string, since two character arrays cannot be joined with
    // +. For 3 days and 120 records the result is "\n\nDays Read = [3]\nProcedure Log Records Read
    // = [120]".
    return std::string("\n\n") + kDaysReadLabel + " = [" + std::to_string(daysRead) + "]\n" +
           kRecordsReadLabel + " = [" + std::to_string(recordsRead) + "]";
}

bool PassesRecordKind(RecordKind recordKind, const ProcLogRecord& log) {
    const bool ledger = log.recordType() == 'Z';
    const uint8_t payClass = log.payClass();
    // Pay class and sub-type mean something here only for type 'Z'; another type with the same
    // values is neither an initial balance nor a special adjustment.
    const bool initialBalance = ledger && payClass == 0 && log.subType() == 1;
    const bool specialAdjustment = ledger && payClass == 7;
    switch (recordKind) {
        case RecordKind::All:
            break;
        case RecordKind::AllButSpecial:
            return !initialBalance && !specialAdjustment;
        case RecordKind::SpecialAdjustments:
            return specialAdjustment;
        case RecordKind::InitialBalances:
            return initialBalance;
        case RecordKind::LedgerTransactions:
            // An 'f' passes whatever its pay class. A 'Z' of pay class 0, 5, 6 or 7 does not,
            // which keeps balances and special adjustments out of this choice.
            return log.recordType() == 'f' ||
                   (ledger && (payClass == 1 || payClass == 2 || payClass == 3 || payClass == 4 ||
                               payClass == 8));
    }
    // Reached for All, and for a value outside the enum, which therefore filters nothing.
    return true;
}

bool PassesBillingType(const ReportOptions& options, int32_t billingType) {
    // Both bounds are inclusive and work independently: from 3 with to 0 keeps 3 and everything
    // above, from 2 to 5 keeps 2 and 5 themselves. With both set and from above to, nothing
    // passes.
    if (options.fromBillingType != 0 && billingType < options.fromBillingType) {
        return false;
    }
    return options.toBillingType == 0 || billingType <= options.toBillingType;
}

bool PassesProvider(const ReportOptions& options, const ProcLogRecord& log) {
    const std::string_view id = log.providerId();
    // "<ALL>" has to be recognised before the comparison, which would otherwise take "<ALL" for an
    // ID; as an upper bound that would drop every ID starting with a letter.
    if (!IsNoBound(options.fromProvider) &&
        CompareProvider(id, BoundText(options.fromProvider)) < 0) {
        return false;
    }
    // The upper bound is inclusive but does not cover longer IDs that begin with it: for a bound
    // "B" the ID "B" passes and "B1" does not.
    return IsNoBound(options.toProvider) || CompareProvider(id, BoundText(options.toProvider)) <= 0;
}

EntryClass ClassifyEntry(const ProcLogRecord& log) {
    if (log.recordType() == 'Z' && log.payClass() != 3) {
        return EntryClass::LedgerTransaction;
    }
    // The order of the tests matters: a 'Z' of pay class 3 falls through the first one to land
    // here. Pay class 3 is tested without the type, so an 'i' of pay class 3 is classed here as
    // well.
    if (log.recordType() == 'f' || log.payClass() == 3) {
        return EntryClass::PostedOrInsurance;
    }
    return EntryClass::OtherStatus;
}

uint8_t DefinitionTypeFor(const ProcLogRecord& log) {
    if (log.recordType() != 'Z') {
        return 0;
    }
    return log.payClass() == 1 ? 6 : log.payClass() == 2 ? 9 : 0;
}

int32_t PatientIdFor(const ProcLogRecord& log) {
    if (log.recordType() == 'Z' && (log.payClass() == 1 || log.payClass() == 2)) {
        // With linkId 0 and guarantorId 812 the Patient column names 812, and the record's own
        // patientId is not used.
        return log.linkId() != 0 ? log.linkId() : log.guarantorId();
    }
    return log.patientId();
}

bool ShowsProcedureCode(const ProcLogRecord& log) {
    switch (log.recordType()) {
        case 'f':
        case 'i':
        case 'd':
        case 'e':
        case 'm':
            return true;
        default:
            return false;
    }
}

DescriptionText Describe(const ProcLogRecord& log, const ProcCodeRecord& code,
                         const DefinitionRecord& definition, char (&scratch)[32]) {
    DescriptionText found{};
    switch (ClassifyEntry(log)) {
        case EntryClass::LedgerTransaction:
            found = LedgerText(log, definition, scratch);
            break;
        case EntryClass::PostedOrInsurance:
            // Pay class is asked first, so an 'f' of pay class 3 reads "Insurance Payment" rather
            // than its code's description.
            found = log.payClass() == 3 ? DescriptionText{"Insurance Payment", false}
                                        : DescriptionText{code.description(), true};
            break;
        case EntryClass::OtherStatus:
            found = {StatusText(log.recordType()), false};
            break;
    }
    // Applies to texts of all three classes, database texts included: "-Adj" becomes "Adj" and
    // "--Adj" becomes "-Adj". The empty test must come first, as front() on an empty view is
    // undefined. Only the view moves; the record's bytes stay as they are.
    if (!found.text.empty() && (found.text.front() == '-' || found.text.front() == '+')) {
        found.text.remove_prefix(1);
    }
    return found;
}

void PatientNameText(char (&text)[100], const PatientRecord& person) {
    // Each field as a terminated text, even when it fills its field.
    auto copy = [](auto& out, std::string_view field) {
        // out is taken by reference to the array, so sizeof gives the array's size; as a pointer
        // it would give the pointer's. One byte is kept for the zero, and a longer field is cut.
        const size_t n = field.copy(out, sizeof out - 1);
        out[n] = '\0';
    };
    char last[22];
    char first[17];
    char middle[3];
    copy(last, person.lastName());
    copy(first, person.firstName());
    copy(middle, person.middleInitial());
    PersonNameToText(text, last, first, middle, sizeof text);
}
