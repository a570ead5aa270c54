// The report options dialog: defaults on opening, the record-kind and insurance coupling,
// the date fields, the ">>" buttons, and OK's checks in their order.
#include "options/options_dialog.h"

#include <cstring>
#include <optional>

#include "common/calendar.h"
#include "desktop.h"
#include "dialogs/dialog_items.h"
#include "options/date_fields.h"
#include "options/range_pickers.h"
#include "report/options_check.h"
#include "report/report_options.h"
#include "resources/dialog_template.h"
#include "resources/options_controls.h"

namespace {

using namespace options_controls;

constexpr int kProviderTypingLimit = 4;
// At most this many characters are read of a provider field and of the file name on OK.
constexpr int kProviderRead = 28;
constexpr int kFileNameRead = 28;
constexpr int16_t kExportPathSize = 259;
constexpr char kFileNameRefused[] =
    "The file name cannot contain \"/\" or be \".\" or \"..\".\nType the name of a file for "
    "the export folder.";

// The program instance the pickers get; set for the time a dialog runs.
HINSTANCE g_optionsInstance = nullptr;

bool Checked(HWND dialog, int control) {
    return win::IsDlgButtonChecked(dialog, control) == win::BST_CHECKED;
}

void Focus(HWND dialog, int control) {
    win::SetFocus(win::GetDlgItem(dialog, control));
}

void InitOptionsDialog(HWND dialog) {
    char today[kDateTextSize] = {};
    DateToText(today, QLM_SysDate(0, nullptr));
    win::SetDlgItemText(dialog, kFromDate, today);
    win::SetDlgItemText(dialog, kToDate, today);

    win::CheckDlgButton(dialog, kIncludeInsurance, win::BST_CHECKED);
    win::CheckDlgButton(dialog, kLedgerOnly, win::BST_CHECKED);
    for (int control :
         {kAllRecords, kAllButSpecial, kSpecialAdjustmentsOnly, kInitialBalancesOnly}) {
        win::CheckDlgButton(dialog, control, win::BST_UNCHECKED);
    }

    win::SetDlgItemText(dialog, kFileName, kDefaultReportFileName);
    for (int control : {kFromProvider, kToProvider, kToBillingType, kFromBillingType}) {
        win::SetDlgItemText(dialog, control, kAllProviders);
    }
    win::Edit_LimitText(win::GetDlgItem(dialog, kFromProvider), kProviderTypingLimit);
    win::Edit_LimitText(win::GetDlgItem(dialog, kToProvider), kProviderTypingLimit);
    // Only so much of the name is read: what cannot be used cannot be typed.
    win::Edit_LimitText(win::GetDlgItem(dialog, kFileName), kFileNameRead);

    win::CheckDlgButton(dialog, kAutoLaunch, win::BST_CHECKED);
    win::CheckDlgButton(dialog, kEntryDate, win::BST_CHECKED);
    win::CheckDlgButton(dialog, kProcedureDate, win::BST_UNCHECKED);
}

// A provider field's text on OK, taken as a bound (an emptied field is no bound).
void ReadProviderBound(HWND dialog, int control, char (&bound)[kProviderBoundSize]) {
    char text[kProviderRead + 1] = {};
    win::GetDlgItemText(dialog, control, text, sizeof text);
    TakeProviderBound(text, bound);
}

int FieldControl(OptionsField field) {
    switch (field) {
        case OptionsField::FromProvider:
            return kFromProvider;
        case OptionsField::FromBillingType:
            return kFromBillingType;
        case OptionsField::FromDate:
        case OptionsField::None:
            break;
    }
    return kFromDate;
}

// The record-kind buttons and the kind each stands for; none checked is ledger transactions.
struct RecordKindButton {
    int control;
    RecordKind kind;
};
constexpr RecordKindButton kRecordKindButtons[] = {
    {kAllRecords, RecordKind::All},
    {kAllButSpecial, RecordKind::AllButSpecial},
    {kSpecialAdjustmentsOnly, RecordKind::SpecialAdjustments},
    {kInitialBalancesOnly, RecordKind::InitialBalances},
};

RecordKind SelectedRecordKind(HWND dialog) {
    for (const RecordKindButton& button : kRecordKindButtons) {
        if (Checked(dialog, button.control)) {
            return button.kind;
        }
    }
    return RecordKind::LedgerTransactions;
}

// A file name names a file of the export folder only: no separator may lead elsewhere
// (a typed "../users" would replace the users file).
bool FileNameStaysInFolder(HWND dialog) {
    char name[kFileNameRead * 4 + 1] = {};
    win::GetDlgItemTextUtf8(dialog, kFileName, kFileNameRead, name, sizeof name);
    // With no separator the whole name is the one path component: only "." and ".." name a
    // folder ("a..b.txt" is an ordinary file).
    if (std::strchr(name, '/') == nullptr && std::strcmp(name, ".") != 0 &&
        std::strcmp(name, "..") != 0) {
        return true;
    }
    MessageBox(dialog, kFileNameRefused, "Error", QLM_MB_OK);
    Focus(dialog, kFileName);
    return false;
}

// The export folder followed by the typed file name, taken as typed (UTF-8, as file names
// are here), cut to whole characters where the path has no more room.
void FillOutputPath(HWND dialog, ReportOptions& options) {
    std::memset(options.outputPath, 0, sizeof options.outputPath);
    QLM_GetExportPath(options.outputPath, kExportPathSize);
    if (options.outputPath[0] == '\0') {
        // No folder text (too long for its buffer): a bare file name would land in the
        // working folder, so the path stays empty and the run's open reports it.
        return;
    }
    const std::size_t folder = std::strlen(options.outputPath);
    win::GetDlgItemTextUtf8(dialog, kFileName, kFileNameRead, options.outputPath + folder,
                            static_cast<int>(sizeof options.outputPath - folder));
}

// The options of the fields, checked in the order the user fills them. Nothing after the
// first refusal, which has been shown with the focus on its field.
std::optional<ReportOptions> TakeOptions(HWND dialog) {
    ReportOptions options = DefaultReportOptions();
    options.dateKind = Checked(dialog, kProcedureDate) ? DateKind::Procedure : DateKind::Entry;
    if (ReadDateField(dialog, kFromDate, &options.fromDate, 1) == 0 ||
        ReadDateField(dialog, kToDate, &options.toDate, 1) == 0) {
        return std::nullopt;
    }
    ReadProviderBound(dialog, kToProvider, options.toProvider);
    ReadProviderBound(dialog, kFromProvider, options.fromProvider);
    options.fromBillingType =
        static_cast<int32_t>(win::GetDlgItemInt(dialog, kFromBillingType, nullptr, false));
    options.toBillingType =
        static_cast<int32_t>(win::GetDlgItemInt(dialog, kToBillingType, nullptr, false));
    if (const OptionsRefusal refusal = CheckReportOptions(options); refusal.refused()) {
        ShowOptionsRefusal(dialog, refusal);
        Focus(dialog, FieldControl(refusal.field));
        return std::nullopt;
    }
    options.recordKind = SelectedRecordKind(dialog);
    options.includeInsurance = Checked(dialog, kIncludeInsurance) ? 1 : 0;
    options.autoLaunch = Checked(dialog, kAutoLaunch) ? 1 : 0;
    if (!FileNameStaysInFolder(dialog)) {
        return std::nullopt;
    }
    FillOutputPath(dialog, options);
    return options;
}

// A refused OK leaves the process-wide options as they were; an accepted one replaces them.
void OnOk(HWND dialog) {
    if (const std::optional<ReportOptions> options = TakeOptions(dialog)) {
        g_reportOptions = *options;
        win::EndDialog(dialog, 1);
    }
}

// Insurance columns go only with ledger transactions.
void OnRecordKind(HWND dialog, int control) {
    const HWND insurance = win::GetDlgItem(dialog, kIncludeInsurance);
    if (control == kLedgerOnly) {
        if (Checked(dialog, kLedgerOnly)) {
            win::CheckDlgButton(dialog, kIncludeInsurance, win::BST_CHECKED);
            win::EnableWindow(insurance, true);
        }
    } else if (!Checked(dialog, kLedgerOnly)) {
        win::CheckDlgButton(dialog, kIncludeInsurance, win::BST_UNCHECKED);
        win::EnableWindow(insurance, false);
    }
}

}  // namespace

win::INT_PTR OptionsDialogProc(HWND dialog, unsigned message, win::WPARAM wParam,
                               win::LPARAM lParam) {
    if (message == win::WM_INITDIALOG) {
        InitOptionsDialog(dialog);
        return 1;
    }
    if (message != win::WM_COMMAND) {
        return 0;
    }
    switch (const int control = win::LOWORD(wParam)) {
        case win::IDOK:
            OnOk(dialog);
            return 1;
        case win::IDCANCEL:
            win::EndDialog(dialog, 0);
            return 1;
        case kFromDate:
        case kToDate:
            DateFieldKillFocus(dialog, wParam, lParam);
            return 1;
        case kLedgerOnly:
        case kAllRecords:
        case kAllButSpecial:
        case kSpecialAdjustmentsOnly:
        case kInitialBalancesOnly:
            OnRecordKind(dialog, control);
            return 0;
        case kPickFromProvider:
            PickProviderInto(dialog, g_optionsInstance, kFromProvider);
            return 0;
        case kPickToProvider:
            PickProviderInto(dialog, g_optionsInstance, kToProvider);
            return 0;
        case kPickFromBillingType:
            PickBillingTypeInto(dialog, g_optionsInstance, kFromBillingType);
            return 0;
        case kPickToBillingType:
            PickBillingTypeInto(dialog, g_optionsInstance, kToBillingType);
            return 0;
        default:
            return 0;
    }
}

int ShowOptionsDialog(HWND parent, HINSTANCE instance) {
    g_optionsInstance = instance;
    const win::INT_PTR result =
        win::DialogBoxParam(instance, kOptionsDialogName, parent, OptionsDialogProc, 0);
    g_optionsInstance = nullptr;
    return static_cast<int>(result);
}
