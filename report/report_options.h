// The report settings that the options dialog (or the batch tool's command line) fills and
// the report run, the report header and the main window read. One instance per process.
#pragma once

#include <cstdint>

#include "qlm32.h"

// Sizes of the text fields, terminating zero included.
inline constexpr int kProviderBoundSize = 8;
inline constexpr int kOutputPathSize = 288;
// A provider bound that means "no bound"; compared exactly, letter case included. The options
// dialog shows it in the billing-type fields, too, for a bound of 0.
inline constexpr char kAllProviders[] = "<ALL>";
// The report file's name in the export folder unless the user types another.
inline constexpr char kDefaultReportFileName[] = "tallyrun.txt";

// Which of the procedure log's dates the range selects by.
enum class DateKind : int32_t { Entry = 1, Procedure = 2 };

// Which log records the report keeps.
enum class RecordKind : int32_t {
    All = 1,
    AllButSpecial = 2,  // all but special adjustments and initial balances
    SpecialAdjustments = 3,
    InitialBalances = 4,
    LedgerTransactions = 5
};

struct ReportOptions {
    DateKind dateKind;
    DateNum fromDate;                       // first day of the range
    DateNum toDate;                         // last day of the range, not before fromDate
    char fromProvider[kProviderBoundSize];  // provider ID or "<ALL>" (no lower bound)
    char toProvider[kProviderBoundSize];    // provider ID or "<ALL>" (no upper bound)
    int32_t fromBillingType;                // 0 = no lower bound
    int32_t toBillingType;                  // 0 = no upper bound
    RecordKind recordKind;
    int32_t includeInsurance;          // 0 or 1; 1 only together with LedgerTransactions
    int32_t autoLaunch;                // 0 or 1: open the finished file
    char outputPath[kOutputPathSize];  // export folder + file name, zero-terminated
};

// The process-wide instance, which the main window reads. At program start every field is
// zero except dateKind Entry and recordKind All. The options dialog assigns it whole from
// the options of an accepted OK; lives for the whole process. Single-threaded use only.
extern ReportOptions g_reportOptions;

// The program-start values, for tests and for a caller that wants to start afresh.
ReportOptions DefaultReportOptions();
