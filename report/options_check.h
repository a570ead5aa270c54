// The checks that report options pass before a run, one set for the options dialog and the
// batch tool: what is refused, with which message, and which field is to be put right.
#pragma once

#include <string_view>

#include "qlm32.h"
#include "report/report_options.h"

// The field a refusal points at: the dialog puts the focus there.
enum class OptionsField { None, FromDate, FromProvider, FromBillingType };

enum class OptionsMessage {
    None,
    InvalidDateRange,  // the plain box "Invalid Date Range", caption "Error"
    RangeOrder         // numbered message 9084, kind 5
};

struct OptionsRefusal {
    OptionsMessage message = OptionsMessage::None;
    OptionsField field = OptionsField::None;
    bool refused() const { return message != OptionsMessage::None; }
};

// Checks the ranges of options in the order the user fills them: the first date not after
// the last, the first provider not after the last (letter case ignored, "<ALL>" on either
// side passes), the first billing type not after the last (0 on either side passes).
// Returns the first refusal, or one with OptionsMessage::None when all pass. Pure.
OptionsRefusal CheckReportOptions(const ReportOptions& options);

// Shows the refusal's message over owner (nullptr: the active window). Nothing for None.
void ShowOptionsRefusal(HWND owner, const OptionsRefusal& refusal);

// A provider bound as the options take it from a field or an argument: text cut to the
// bound's 7 characters; an empty text means no bound and becomes "<ALL>".
void TakeProviderBound(std::string_view text, char (&bound)[kProviderBoundSize]);
