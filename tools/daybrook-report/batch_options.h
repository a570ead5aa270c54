// The batch tool's command line turned into ReportOptions, held to the options dialog's own
// checks (CheckReportOptions) with its messages.
#pragma once

#include <optional>
#include <string>

#include "options/date_text.h"
#include "report/report_options.h"

// The options as typed, before any check. Dates are as the options dialog takes them, or
// YYYY-MM-DD.
struct BatchArguments {
    std::string fromDate;
    std::string toDate;
    std::string range;         // a relative range (relative_range.h) in place of the two dates
    std::string by = "entry";  // entry | procedure
    std::string fromProvider = kAllProviders;
    std::string toProvider = kAllProviders;
    int fromBilling = 0;
    int toBilling = 0;
    std::string kind = "ledger";  // all | no-special | special | initial | ledger
    bool insurance = false;
    std::string out;  // empty: the export folder + "tallyrun.txt"
};

// A date argument read as the options dialog reads its date fields, with YYYY-MM-DD as one
// form more: the day, or the dialog's message number that refuses the text.
DateReading ReadBatchDate(const std::string& text);

// The record kind of a --kind name: all, no-special, special, initial or ledger.
std::optional<RecordKind> RecordKindOf(const std::string& name);

// Builds the report options from the arguments; an empty provider is "<ALL>", as an emptied
// field of the dialog. Returns nothing after telling the user why (the dialog's messages for
// dates and for ranges out of order, through the presenter; a line on stderr for a value
// the dialog's controls would not let through).
std::optional<ReportOptions> BuildReportOptions(const BatchArguments& arguments);
