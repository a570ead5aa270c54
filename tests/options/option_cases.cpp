// The option cases, in the order of the dialog's checks: dates, then providers, then
// billing types.
#include "tests/options/option_cases.h"

#include <QTest>
#include <cstdlib>
#include <cstring>

#include "corvane/clock.h"
#include "dialogs/dialog_items.h"
#include "resources/options_controls.h"

namespace daybrook::testing::options {

namespace {

using namespace options_controls;

// BillingNumber compares a billing text with this by strcmp, so the spelling must match to the
// letter; "<all>" would go to atoi instead.
constexpr const char* kAll = "<ALL>";
// The same day as the 20240517 in Defaults and as the month and day that FetchOptionCase sets.
// Change the three together.
constexpr const char* kToday = "05/17/2024";

// Today in both date fields and "<ALL>" in the four range fields: accepted, for today.
OptionCase Defaults(const char* name) {
    // Filled by position, so a field added to the middle of OptionCase shifts what these values
    // land in. The two zeros are the message (accepted) and the focus (unused).
    return {name, 2024, kToday, kToday, kAll, kAll, kAll, kAll, 0, 0, 20240517, 20240517};
}

// A case refused with message, the focus on control.
OptionCase Refused(OptionCase c, int message, int control) {
    // c is a copy, so a case can be built for acceptance first and then turned into its refusal.
    // The days are cleared below because no day comes out of a refusal.
    c.message = message;
    c.focus = control;
    c.fromDay = c.toDay = 0;
    return c;
}

// A date typed into both fields, accepted as day.
OptionCase SameDay(const char* name, const char* typed, int day, int todayYear = 2024) {
    OptionCase c = Defaults(name);
    c.todayYear = todayYear;
    c.fromDate = c.toDate = typed;
    c.fromDay = c.toDay = day;
    return c;
}

// A date typed into both fields, refused by the first with message.
OptionCase BadDay(const char* name, const char* typed, int message, int todayYear = 2024) {
    // With the same bad text in both fields, the focus on kFromDate shows that the first date is
    // checked before the last. The day 0 is a filler.
    return Refused(SameDay(name, typed, 0, todayYear), message, kFromDate);
}

// The expected days stay at today, whatever texts are given, so an accepted case with other dates
// must set fromDay and toDay itself.
OptionCase Dates(const char* name, const char* from, const char* to) {
    OptionCase c = Defaults(name);
    c.fromDate = from;
    c.toDate = to;
    return c;
}

// The dates stay valid, so the provider pair decides. The rows expect an order that ignores case
// and ranks bytes as unsigned: "a" comes before "B", and \xc9 and \x80 come after plain letters. A
// comparison of signed chars would turn the last two around.
OptionCase Providers(const char* name, const char* from, const char* to) {
    OptionCase c = Defaults(name);
    c.fromProvider = from;
    c.toProvider = to;
    return c;
}

OptionCase Billing(const char* name, const char* from, const char* to) {
    OptionCase c = Defaults(name);
    c.fromBilling = from;
    c.toBilling = to;
    return c;
}

}  // namespace

// Built at the first call and unchanged after it, so the row indexes and the references handed out
// by FetchOptionCase stay valid for the whole run.
const std::vector<OptionCase>& OptionCases() {
    // Two-digit years depend on todayYear. In 2024, 43 is expected as 2043 and 44 as 1944; in
    // 2085, 04 is 2004 and 05 is 1905. In 2080, 00 is 1900, which had no 29 February, so the text
    // accepted as 2000 in a 2024 case is refused there.
    static const std::vector<OptionCase> cases = {
        Defaults("the standard text"),
        SameDay("one-digit month and day", "5/17/2024", 20240517),
        SameDay("hyphens", "05-17-2024", 20240517),
        SameDay("dots", "05.17.2024", 20240517),
        SameDay("eight digits", "01022003", 20030102),
        SameDay("two-digit year", "01/02/03", 20030102),
        SameDay("short two-digit year", "1/2/03", 20030102),
        SameDay("six digits", "010203", 20030102),
        SameDay("two-digit year below the pivot", "01/02/43", 20430102),
        SameDay("two-digit year at the pivot", "01/01/44", 19440101),
        SameDay("two-digit year above the pivot", "01/02/50", 19500102),
        SameDay("blanks around", "  01/02/03 ", 20030102),
        SameDay("hyphens and a two-digit year", "01-02-03", 20030102),
        SameDay("the window moved: 04", "01/02/04", 20040102, 2085),
        SameDay("the window moved: 05", "01/02/05", 19050102, 2085),
        SameDay("29 February of a leap year", "02/29/2024", 20240229),
        SameDay("29 February 00 in 2000", "022900", 20000229),
        SameDay("more than 10 characters", "05/17/2024 and more", 20240517),
        BadDay("empty", "", QLM_MSG_DATE_REQUIRED),
        BadDay("one blank", " ", QLM_MSG_DATE_INVALID),
        BadDay("three blanks", "   ", QLM_MSG_DATE_INVALID),
        BadDay("no date", "abc", QLM_MSG_DATE_INVALID),
        BadDay("29 February 2023", "02/29/2023", QLM_MSG_DATE_INVALID),
        BadDay("29 February 1900", "02/29/1900", QLM_MSG_DATE_INVALID),
        BadDay("29 February 00 in 1900", "02/29/00", QLM_MSG_DATE_INVALID, 2080),
        BadDay("two-digit year, no day", "02/30/24", QLM_MSG_DATE_INVALID),
        BadDay("two-digit year not a number", "01/02/3x", QLM_MSG_DATE_INVALID),
        BadDay("month 13", "13/01/2024", QLM_MSG_DATE_INVALID),
        Refused(Dates("empty last date", kToday, ""), QLM_MSG_DATE_REQUIRED, kToDate),
        Refused(Dates("bad last date", kToday, "13/01/2024"), QLM_MSG_DATE_INVALID, kToDate),
        [] {
            // The one accepted case whose two days differ, so toDay is set by hand. The lambda is
            // called on the spot to give the list a finished case.
            OptionCase c = Dates("a range of days", kToday, "05/18/2024");
            c.toDay = 20240518;
            return c;
        }(),
        Refused(Dates("first date a day late", "05/18/2024", kToday), kBoxMessage, kFromDate),
        [] {
            // The pair b to A would be refused with QLM_MSG_RANGE_ORDER by itself. Expecting the
            // box message instead shows that the dates are checked first.
            OptionCase c = Dates("dates and providers out of order", "05/18/2024", kToday);
            c.fromProvider = "b";
            c.toProvider = "A";
            return Refused(c, kBoxMessage, kFromDate);
        }(),
        Refused(Providers("b after A", "b", "A"), QLM_MSG_RANGE_ORDER, kFromProvider),
        Providers("a to B", "a", "B"),
        Refused(Providers("B to a", "B", "a"), QLM_MSG_RANGE_ORDER, kFromProvider),
        Providers("equal IDs, case aside", "DR1", "dr1"),
        Providers("plain letter to a letter above 127", "Z", "\xc9"),
        Refused(Providers("letter above 127 to a plain letter", "\xc9", "Z"), QLM_MSG_RANGE_ORDER,
                kFromProvider),
        Providers("N with tilde to the euro sign", "NU\xd1", "\x80UR"),
        Refused(Providers("euro sign after N with tilde", "\x80UR", "NU\xd1"), QLM_MSG_RANGE_ORDER,
                kFromProvider),
        Providers("all to any", kAll, "A"),
        Providers("any to all", "Z", kAll),
        Providers("empty first provider", "", "A"),
        Providers("empty last provider", "Z", ""),
        Providers("both providers empty", "", ""),
        [] {
            // Both ranges would be refused with the same message, so the focus on kFromProvider is
            // what tells that providers are checked before billing types.
            OptionCase c = Providers("providers and billing out of order", "b", "A");
            c.fromBilling = "5";
            c.toBilling = "3";
            return Refused(c, QLM_MSG_RANGE_ORDER, kFromProvider);
        }(),
        Refused(Billing("billing 5 to 3", "5", "3"), QLM_MSG_RANGE_ORDER, kFromBillingType),
        Billing("billing 5 to all", "5", kAll),
        Billing("billing all to 3", kAll, "3"),
        Billing("billing 4 to 4", "4", "4"),
    };
    return cases;
}

void AddOptionCaseRows() {
    QTest::addColumn<int>("index");
    const auto& cases = OptionCases();
    // A row carries the index and not the case, which spares OptionCase a registration as a Qt
    // metatype. FetchOptionCase looks the column up by this name and type.
    for (int i = 0; i < static_cast<int>(cases.size()); ++i) {
        QTest::newRow(cases[static_cast<std::size_t>(i)].name) << i;
    }
}

const OptionCase& FetchOptionCase() {
    QFETCH(int, index);
    const OptionCase& c = OptionCases()[static_cast<std::size_t>(index)];
    // Replaces the day set by the test's init. Call this before the case goes through the dialog
    // or the batch tool, since the meaning of a two-digit year depends on it.
    corvane::SetTodayForTesting(QLM_DateIn(static_cast<int16_t>(c.todayYear), 5, 17));
    return c;
}

void TypeOptionCase(HWND dialog, const OptionCase& c) {
    // Sets all six fields, empty texts included, so none of the texts the dialog opened with is
    // left in them.
    win::SetDlgItemText(dialog, kFromDate, c.fromDate);
    win::SetDlgItemText(dialog, kToDate, c.toDate);
    win::SetDlgItemText(dialog, kFromProvider, c.fromProvider);
    win::SetDlgItemText(dialog, kToProvider, c.toProvider);
    win::SetDlgItemText(dialog, kFromBillingType, c.fromBilling);
    win::SetDlgItemText(dialog, kToBillingType, c.toBilling);
}

DateNum Day(int yyyymmdd) {
    // 20240517 / 10000 is 2024, 20240517 / 100 % 100 is 202405 % 100 = 5, and 20240517 % 100 is
    // 17.
    return QLM_DateIn(static_cast<int16_t>(yyyymmdd / 10000),
                      static_cast<int16_t>(yyyymmdd / 100 % 100),
                      static_cast<int16_t>(yyyymmdd % 100));
}

int BillingNumber(const char* text) {
    // atoi gives 0 for a text without a leading number, the same as for "<ALL>", so a case's
    // billing texts must be "<ALL>" or digits.
    return std::strcmp(text, kAll) == 0 ? 0 : std::atoi(text);
}

}  // namespace daybrook::testing::options
