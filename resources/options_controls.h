// Control numbers of IDD_TALLYRUNOPTIONS, shared by its template, the options dialog and the
// tests that drive it.
#pragma once

namespace options_controls {

inline constexpr int kFromDate = 1020;
inline constexpr int kToDate = 1021;
// These two numbers run against the template's order, where kEntryDate comes first.
inline constexpr int kEntryDate = 1011;
inline constexpr int kProcedureDate = 1010;
inline constexpr int kFromProvider = 413;
inline constexpr int kToProvider = 414;
inline constexpr int kToProviderLabel = 113;
inline constexpr int kPickFromProvider = 464;
inline constexpr int kPickToProvider = 514;
// This value and the next equal kCommandOptionsDialog and kCommandGenerateReport of the main
// window, so a bare number does not tell which is meant.
inline constexpr int kLedgerOnly = 1002;
inline constexpr int kIncludeInsurance = 1001;
// The radio group runs from 1033 down to 1030 but also includes kLedgerOnly at 1002, so no tight
// number range covers it.
inline constexpr int kInitialBalancesOnly = 1033;
inline constexpr int kSpecialAdjustmentsOnly = 1032;
inline constexpr int kAllButSpecial = 1031;
inline constexpr int kAllRecords = 1030;
inline constexpr int kFileName = 1040;
inline constexpr int kAutoLaunch = 1000;
inline constexpr int kFromBillingType = 1003;
inline constexpr int kToBillingType = 1004;
inline constexpr int kPickFromBillingType = 491;
inline constexpr int kPickToBillingType = 492;

}  // namespace options_controls
