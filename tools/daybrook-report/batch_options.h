// The batch tool's command line turned into ReportOptions, held to the options dialog's own
// checks (CheckReportOptions) with its messages.
#pragma once

#include <optional>
#include <string>

#include "report/report_options.h"

// The options as typed, before any check. Dates are MM/DD/YYYY or YYYY-MM-DD.
struct BatchArguments {
    std::string fromDate;
    std::string toDate;
    std::string by = "entry";  // entry | procedure
    std::string fromProvider = kAllProviders;
    std::string toProvider = kAllProviders;
    int fromBilling = 0;
    int toBilling = 0;
    std::string kind = "ledger";  // all | no-special | special | initial | ledger
    bool insurance = false;
    std::string out;  // empty: the export folder + "tallyrun.txt"
};

// The DateNum of a text in MM/DD/YYYY or YYYY-MM-DD form; nothing for another form or a
// day that does not exist.
std::optional<DateNum> ParseBatchDate(const std::string& text);

// The recordKind of a --kind name (1 to 5 in the order all, no-special, special, initial,
// ledger); nothing for another name.
std::optional<int32_t> RecordKindOf(const std::string& name);

// Builds the report options from the arguments; an empty provider is "<ALL>", as an emptied
// field of the dialog. Returns nothing after telling the user why (the dialog's messages for
// ranges out of order, through the presenter; a line on stderr for a value the dialog's
// controls would not let through).
std::optional<ReportOptions> BuildReportOptions(const BatchArguments& arguments);
