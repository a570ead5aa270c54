// The program's three dialog templates: the report options, the billing-type picker and
// the provider picker, control by control in resource order.
#include <array>

#include "resources/dialog_template.h"
#include "resources/find_def_controls.h"
#include "resources/options_controls.h"
#include "resources/select_rsc_controls.h"

namespace {

using namespace options_controls;
using namespace find_def_controls;
using namespace select_rsc_controls;

// All three templates use this face at 8 points. Positions and sizes are in dialog units of the
// font, so changing the face or the point size rescales every control along with the text.
constexpr char kFont[] = "MS Sans Serif";

// Edit fields with a border; the provider fields scroll horizontally.
constexpr std::uint32_t kEditField = kTabStop | kBorder;
// Lets a text longer than the visible field be typed, which matters for the provider fields as
// they are only 32 units wide.
constexpr std::uint32_t kScrollingEditField = kEditField | kAutoHScroll;
// With kAuto the box flips its own check mark when clicked, so no dialog code has to do it.
constexpr std::uint32_t kAutoCheckBox = kAuto | kTabStop;
// Leaves out kTabStop, so the radio buttons below do not carry that bit themselves. The first
// button of each set adds kGroup.
constexpr std::uint32_t kAutoRadio = kAuto;

// Row order carries meaning, so rows cannot be rearranged to match the screen. A radio group runs
// from one kGroup row to the next: kEntryDate and kProcedureDate form one, ended by the "Select
// &Provider" frame, and kLedgerOnly starts another that lasts until the "&File Name:" label. The
// check box kIncludeInsurance sits inside that second group and must not get kGroup, or the radio
// buttons after it would split off. Tab reaches the two billing-type buttons last, after OK,
// Cancel and kAutoLaunch. The billing types are static texts that cannot take the focus, unlike
// the provider edit fields.
constexpr std::array kOptionsControls = {
    // clang-format off
    ControlTemplate{-1,                      ControlKind::GroupBox,    "&Select Date",                   7,  26,  96, 98, kGroup},
    ControlTemplate{-1,                      ControlKind::Static,      "From:",                          17, 42,  20,  8, kRightAligned},
    ControlTemplate{kFromDate,               ControlKind::Edit,        "",                               44, 40,  44, 13, kEditField},
    ControlTemplate{-1,                      ControlKind::Static,      "To:",                            25, 57,  12,  8, kRightAligned},
    ControlTemplate{kToDate,                 ControlKind::Edit,        "",                               43, 57,  45, 13, kEditField},
    ControlTemplate{kEntryDate,              ControlKind::RadioButton, "&Entry Date",                    31, 85,  47, 10, kAutoRadio | kGroup},
    ControlTemplate{kProcedureDate,          ControlKind::RadioButton, "P&rocedure Date",                31, 98,  66, 10, kAutoRadio},
    ControlTemplate{-1,                      ControlKind::GroupBox,    "Select &Provider",               113, 26, 86, 45, kGroup},
    ControlTemplate{kFromProvider,           ControlKind::Edit,        "",                               145, 38, 32, 12, kScrollingEditField},
    ControlTemplate{kToProvider,             ControlKind::Edit,        "",                               145, 53, 32, 12, kScrollingEditField},
    ControlTemplate{kPickFromProvider,       ControlKind::PushButton,  ">>",                             181, 38, 12, 13, kTabStop},
    ControlTemplate{kPickToProvider,         ControlKind::PushButton,  ">>",                             181, 53, 12, 13, kTabStop},
    ControlTemplate{-1,                      ControlKind::GroupBox,    "Select Which Procedure Log Records To &Include", 7, 128, 195, 91, 0},
    ControlTemplate{kLedgerOnly,             ControlKind::RadioButton, "Ledger Transactions Only",       20, 141, 124, 10, kAutoRadio | kGroup},
    ControlTemplate{kIncludeInsurance,       ControlKind::CheckBox,    "Include Insurance Information",  37, 153, 124, 11, kAutoCheckBox},
    ControlTemplate{kInitialBalancesOnly,    ControlKind::RadioButton, "Initial Balances Only",          20, 166, 80, 10, kAutoRadio},
    ControlTemplate{kSpecialAdjustmentsOnly, ControlKind::RadioButton, "Special Adjustments Only",       20, 179, 96, 10, kAutoRadio},
    ControlTemplate{kAllButSpecial,          ControlKind::RadioButton, "All, except Special Adj and Init Bal", 20, 192, 178, 10, kAutoRadio},
    ControlTemplate{kAllRecords,             ControlKind::RadioButton, "All",                            20, 204, 178, 10, kAutoRadio},
    ControlTemplate{-1,                      ControlKind::Static,      "&File Name:",                    12, 241, 35, 10, kRightAligned | kGroup},
    ControlTemplate{kFileName,               ControlKind::Edit,        "",                               52, 239, 78, 15, kEditField},
    ControlTemplate{1,                       ControlKind::PushButton,  "OK",                             167, 230, 33, 16, kTabStop},
    ControlTemplate{2,                       ControlKind::PushButton,  "Cancel",                         167, 253, 33, 16, kTabStop},
    ControlTemplate{kAutoLaunch,             ControlKind::CheckBox,    "&Automatically Launch When Completed", 13, 259, 137, 9, kAutoCheckBox},
    ControlTemplate{-1,                      ControlKind::GroupBox,    "Output File",                    7, 224, 151, 52, 0},
    ControlTemplate{-1,                      ControlKind::Static,      "From:",                          123, 40, 20, 10, kRightAligned},
    ControlTemplate{kToProviderLabel,        ControlKind::Static,      "To:",                            131, 55, 12, 10, kRightAligned},
    ControlTemplate{-1,                      ControlKind::GroupBox,    "Select &Billing Type",           114, 79, 86, 45, 0},
    ControlTemplate{-1,                      ControlKind::Static,      "From:",                          123, 93, 20, 10, kRightAligned},
    ControlTemplate{kFromBillingType,        ControlKind::Static,      "",                               145, 92, 32, 12, kSunken},
    ControlTemplate{kPickFromBillingType,    ControlKind::PushButton,  ">>",                             181, 92, 12, 13, kTabStop},
    ControlTemplate{-1,                      ControlKind::Static,      "To:",                            131, 108, 12, 10, kRightAligned},
    ControlTemplate{kToBillingType,          ControlKind::Static,      "",                               145, 108, 32, 12, kSunken},
    ControlTemplate{kPickToBillingType,      ControlKind::PushButton,  ">>",                             181, 108, 12, 13, kTabStop},
    // clang-format on
};

// kSorted means a line's position in the list need not match the order in which it was added, so
// code must not use the row index as an index into its source data. The two buttons are centred:
// they span 59 to 164 of the 223 units, leaving 59 on either side.
constexpr std::array kFindDefinitionControls = {
    // clang-format off
    ControlTemplate{kDefinitionList,         ControlKind::ListBox,    "",       6,  6,  211, 68, kBorder | kVScroll | kTabStop | kNotify | kSorted | kGroup},
    ControlTemplate{1,                       ControlKind::PushButton, "OK",     59, 78, 50,  14, kDefaultButton | kTabStop},
    ControlTemplate{2,                       ControlKind::PushButton, "Cancel", 114, 78, 50, 14, kTabStop},
    // clang-format on
};

// kListInactiveBox has no kAuto, so a click does not change its check mark by itself; the dialog's
// code has to set it. The rows are kept in ascending order, so here too a row's position need not
// be the order of insertion. kShowSelectionAlways keeps the chosen row visible while the focus is
// on the check box or a button.
constexpr std::array kSelectResourceControls = {
    // clang-format off
    ControlTemplate{kResourceList,           ControlKind::ListView,   "",               6,  6,   214, 79, kBorder | kTabStop | kReportView | kSingleSelection | kShowSelectionAlways | kSortAscending | kGroup},
    ControlTemplate{kListInactiveBox,        ControlKind::CheckBox,   "&List Inactive", 6,  91,  55,  10, kTabStop},
    ControlTemplate{1,                       ControlKind::PushButton, "OK",             60, 106, 50,  14, kDefaultButton | kTabStop},
    ControlTemplate{2,                       ControlKind::PushButton, "Cancel",         115, 106, 50, 14, kTabStop},
    // clang-format on
};

// Each entry holds a span over one of the arrays above, not a copy, so those arrays must be
// defined first and keep static storage. The array sizes are deduced, so a new control needs just
// its row. A dialog's size does not follow its controls: in the options dialog the "Output File"
// frame ends at 224 + 52 = 276 of 282 units, and a control placed lower needs a larger height
// here.
constexpr std::array kTemplates = {
    DialogTemplate{kOptionsDialogName, "Procedure Log Report", 0, 0, 208, 282, 8, kFont,
                   kOptionsControls},
    DialogTemplate{kFindDefinitionDialogName, "", 41, 21, 223, 97, 8, kFont,
                   kFindDefinitionControls},
    DialogTemplate{kSelectResourceDialogName, "Select Resource", 74, 41, 226, 123, 8, kFont,
                   kSelectResourceControls},
};

}  // namespace

// Searches the table from the start and hands out a pointer into it, so the caller must neither
// free nor change the result, and two lookups of one name give the same address.
const DialogTemplate* FindDialogTemplate(std::string_view name) {
    for (const DialogTemplate& dialog : kTemplates) {
        // Compares the characters over the full length, not the pointers: "LB_DLG_FIND" does not
        // match "LB_DLG_FIND_DEF", and neither does a name in lower case.
        if (name == dialog.name) {
            return &dialog;
        }
    }
    return nullptr;
}
