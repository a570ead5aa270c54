// The option cases that the options dialog's tests and the agreement test of the dialog and
// the batch tool run alike: what is typed into the fields, and what the dialog makes of it.
// The dates cover the date forms and refusals of the date fields, the century window of
// two-digit years moving with the clock included.
#pragma once

#include <vector>

#include "qlm32.h"

namespace daybrook::testing::options {

// The message of a refused case that is the plain "Invalid Date Range" box.
inline constexpr int kBoxMessage = -1;

struct OptionCase {
    const char* name;
    int todayYear;  // today is 17 May of this year
    const char* fromDate;
    const char* toDate;
    const char* fromProvider;
    const char* toProvider;
    const char* fromBilling;  // a billing field's text: "<ALL>" or a number
    const char* toBilling;
    int message;  // 0 = accepted; kBoxMessage, or the number of the numbered message
    int focus;    // the control a refusal puts the focus on
    int fromDay;  // of an accepted case, as year * 10000 + month * 100 + day
    int toDay;
};

const std::vector<OptionCase>& OptionCases();

// In a test's _data function: one row per case, named by the case.
void AddOptionCaseRows();
// In the test function: the row's case, with today set to its day.
const OptionCase& FetchOptionCase();
// Types the case's texts into the fields of an options dialog.
void TypeOptionCase(HWND dialog, const OptionCase& c);

// The DateNum of a day written as year * 10000 + month * 100 + day.
DateNum Day(int yyyymmdd);

// A billing field's text as the batch tool's number: "<ALL>" is 0.
int BillingNumber(const char* text);

}  // namespace daybrook::testing::options
