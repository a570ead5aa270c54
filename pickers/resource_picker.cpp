// The provider picker over LB_DLG_SELECT_RSC: the resource list control fills, sorts and
// frees the list; the picker preselects the caller's row and packs the chosen ID.
#include "pickers/resource_picker.h"

#include <QTreeWidget>
#include <cstring>

#include "dialogs/dialog_items.h"
#include "dialogs/dialog_proc.h"
#include "lbrsc/lbrsc.h"
#include "lbrsc/list_control.h"
#include "qt_window.h"
#include "resources/dialog_template.h"
#include "resources/select_rsc_controls.h"

namespace {

using namespace select_rsc_controls;
// SelectResource puts its arguments into the shared picker state and opens the dialog, whose
// procedure sets up, fills, sorts and preselects the list, in that order. The result comes back by
// two routes: the dialog's end value says whether a row was taken, and picker.chosenValue holds
// its packed ID. OK and Cancel both free the rows' data before ending the dialog.
constexpr int kPreselectionSize = 60;  // as the profile gives it
// Four characters are all that the 32-bit result can hold, so comparing and packing both stop
// there.
constexpr int kIdShown = 4;
constexpr int kRowsAboveScroll = 6;  // rows past the 7th are brought into view

struct KindSetting {
    int kind;
    std::uint8_t classFilter;
    const char* caption;
};

// The three provider kinds share a caption and differ only in class filter. A kind missing here
// gets filter 255 and no caption of its own, and SetUpList lists staff for it.
constexpr KindSetting kKinds[] = {
    {kPickProviders, 255, "Select Provider"},        {kPickStaff, 255, "Select Staff"},
    {kPickOperatories, 255, "Select Operatory"},     {kPickPrimaryProviders, 0, "Select Provider"},
    {kPickSecondaryProviders, 1, "Select Provider"},
};

const KindSetting* SettingOf(int kind) {
    for (const KindSetting& setting : kKinds) {
        if (setting.kind == kind) {
            return &setting;
        }
    }
    return nullptr;
}

// The picker is modal and never open twice, so one state serves the whole process.
struct ResourcePicker {
    RscListInfo info{};
    char currentId[kIdShown + 1] = {};
    int kind = 0;
    int offerAll = 0;
    std::int32_t chosenValue = 0;
} picker;

// Starts from a fresh RscListInfo, because picker outlives each dialog and would otherwise carry
// over the last sort column and direction. Exactly one of the three list flags ends up set.
void SetUpList(HWND dialog) {
    const HWND list = win::GetDlgItem(dialog, kResourceList);
    const KindSetting* setting = SettingOf(picker.kind);
    picker.info = RscListInfo{};
    picker.info.hwndOwner = dialog;
    picker.info.hwndList = list;
    picker.info.classFilter = setting != nullptr ? setting->classFilter : 255;
    picker.info.addAllRow = picker.offerAll != 0 ? 1 : 0;
    const bool providers = picker.kind == kPickProviders || picker.kind == kPickPrimaryProviders ||
                           picker.kind == kPickSecondaryProviders;
    picker.info.listOperatories = picker.kind == kPickOperatories ? 1 : 0;
    picker.info.listProviders = providers ? 1 : 0;
    picker.info.listStaff = !providers && picker.kind != kPickOperatories ? 1 : 0;
    if (auto* tree = qobject_cast<QTreeWidget*>(WidgetFromWindow(list))) {
        ListControl::Prepare(tree);
    }
}

// An empty ID with the all row on offer leaves wanted empty and so selects row 0; the profile is
// asked only when neither is given. The comparison stops at a terminator or after four characters,
// so "AB" does not match "ABC", while "ABCDE" from the profile matches "ABCD".
void Preselect(HWND list) {
    char wanted[kPreselectionSize] = {};
    if (picker.currentId[0] != '\0' || picker.offerAll != 0) {
        std::memcpy(wanted, picker.currentId, kIdShown);
    } else {
        QLM_GetProfileString("GENERAL", "def_prov", "", wanted, kPreselectionSize, "CORVANE");
    }
    ListControl rows(list);
    if (!rows.valid()) {
        return;
    }
    if (wanted[0] == '\0') {
        rows.SelectAndFocus(0);
        return;
    }
    for (int row = 0; row < rows.ItemCount(); ++row) {
        char id[kIdShown + 1];
        rows.GetItemText(row, 0, id, sizeof id);
        if (std::strncmp(id, wanted, kIdShown) == 0) {
            rows.SelectAndFocus(row);
            // Posts one line-down message per row past index 6: row 9 posts three, row 6 none.
            for (int line = kRowsAboveScroll; line < row; ++line) {
                win::PostMessage(list, win::WM_VSCROLL, win::SB_LINEDOWN, 0);
            }
            return;
        }
    }
    rows.SelectAndFocus(0);
}

void Initialise(HWND dialog) {
    SetUpList(dialog);
    const HWND inactiveBox = win::GetDlgItem(dialog, kListInactiveBox);
    win::ShowWindow(inactiveBox, win::SW_HIDE);
    win::EnableWindow(inactiveBox, false);
    // The fill works from the flags SetUpList has just set, and sorting precedes Preselect so that
    // the scroll distance is counted from the row's final place.
    QLM_RscFillListCtrl(&picker.info, 1);
    picker.info.sortDescending = 0;
    SortListCtrl(&picker.info, 0);
    picker.info.sortColumn = 0;
    Preselect(picker.info.hwndList);
    if (const KindSetting* setting = SettingOf(picker.kind)) {
        win::SetWindowText(dialog, setting->caption);
    }
    win::SetFocus(picker.info.hwndList);
}

// sortColumn still holds the previous column while the direction is chosen, so it is updated last.
// After the initial ascending sort on column 0, a first click there sorts descending, and a click
// on column 2 then sorts ascending.
void SortByColumn(int column) {
    picker.info.sortDescending =
        column == picker.info.sortColumn ? (picker.info.sortDescending == 0 ? 1 : 0) : 0;
    SortListCtrl(&picker.info, column);
    picker.info.sortColumn = column;
}

// The first four bytes of an ID, the first in the lowest byte, zeros after a shorter ID.
std::int32_t PackId(const char* id) {
    std::uint32_t value = 0;
    for (int i = 0; i < kIdShown && id[i] != '\0'; ++i) {
        // The unsigned char cast keeps a byte above 127 from sign-extending over the higher ones.
        // "AB" gives 0x41 + 0x4200 = 0x4241.
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(id[i])) << (8 * i);
    }
    return static_cast<std::int32_t>(value);
}

void TakeSelectedRow(HWND dialog) {
    ListControl rows(picker.info.hwndList);
    const int row = rows.valid() ? rows.SelectedFocusedRow() : -1;
    picker.chosenValue = 0;
    if (row >= 0) {
        char id[kIdShown + 1];
        rows.GetItemText(row, 0, id, sizeof id);
        picker.chosenValue = PackId(id);
    }
    // The rows own their record copies; they go on this way out too.
    DeleteListControlData(picker.info.hwndList);
    win::EndDialog(dialog, row >= 0 ? 1 : 0);
}

}  // namespace

std::intptr_t SelectRscDlgProc(HWND dialog, unsigned message, std::uintptr_t wParam,
                               std::intptr_t lParam) {
    switch (message) {
        case win::WM_INITDIALOG:
            Initialise(dialog);
            // By the desktop's convention, 0 here says that the focus has been set already, so the
            // default control does not take it.
            return 0;
        case win::WM_NOTIFY: {
            const auto* notification = reinterpret_cast<const win::NMLISTVIEW*>(lParam);
            if (wParam != kResourceList || notification == nullptr) {
                return 0;
            }
            if (notification->hdr.code == win::LVN_COLUMNCLICK) {
                SortByColumn(notification->iSubItem);
                return 1;
            }
            if (notification->hdr.code == win::LVN_ITEMACTIVATE) {
                // Posting lets this notification return before IDOK frees the rows.
                win::PostMessage(dialog, win::WM_COMMAND, win::MAKEWPARAM(win::IDOK, 0), 0);
                return 1;
            }
            return 0;
        }
        case win::WM_COMMAND:
            switch (win::LOWORD(wParam)) {
                case win::IDOK:
                    TakeSelectedRow(dialog);
                    return 1;
                case win::IDCANCEL:
                    DeleteListControlData(picker.info.hwndList);
                    win::EndDialog(dialog, 0);
                    return 1;
                default:
                    return 0;
            }
        default:
            return 0;
    }
}

std::int32_t SelectResource(HWND owner, HINSTANCE instance, int kind, const char* currentId,
                            int offerAll) {
    picker.kind = kind;
    picker.offerAll = offerAll;
    picker.chosenValue = 0;
    // strncpy adds no terminator to an ID of four or more characters; the zeroed fifth byte
    // supplies it.
    std::memset(picker.currentId, 0, sizeof picker.currentId);
    if (currentId != nullptr) {
        std::strncpy(picker.currentId, currentId, kIdShown);
    }
    const std::intptr_t result =
        win::DialogBoxParam(instance, kSelectResourceDialogName, owner, SelectRscDlgProc, 0);
    return result == 1 ? picker.chosenValue : 0;
}
