// The billing-type picker over LB_DLG_FIND_DEF: the definitions of one type read through the
// database layer into a sorted list box, and the number of the line the user takes.
#include "pickers/billing_type_picker.h"

#include <QWidget>
#include <cstdio>

#include "db/db_layer.h"
#include "db/keyed_reads.h"
#include "db/table_desc.h"
#include "db/tables.h"
#include "dialogs/dialog_items.h"
#include "dialogs/dialog_proc.h"
#include "lbrsc/wait_cursor.h"
#include "qt_window.h"
#include "resources/dialog_template.h"
#include "resources/find_def_controls.h"

namespace {

using find_def_controls::kDefinitionList;
constexpr std::size_t kDefinitionSize = 54;  // DefinitionRecord
constexpr std::size_t kNumberOffset = 1;
constexpr std::size_t kTextOffset = 2;
constexpr int kLineSize = 64;  // "%2d: %-.50s" of a number up to 255
constexpr int kMostSetStarts = 6;

// The picker is modal, so one state serves the whole process.
struct BillingTypePicker {
    bool allLineWanted = false;
    std::uint8_t definitionType = 0;
    std::uint8_t chosenNumber = 0;
    int definitionCount = 0;
} picker;

void AddLine(HWND list, unsigned number, const char* text) {
    char line[kLineSize];
    std::snprintf(line, sizeof line, "%2u: %-.50s", number, text);
    win::ListBox_AddString(list, line);
}

void StartListing(HWND list) {
    win::ListBox_ResetContent(list);
    if (picker.allLineWanted) {
        AddLine(list, 0, "<ALL>");
    }
}

void ReportReadError(HWND dialog) {
    QLM_MessageByNumber(dialog, QLM_KIND_ERROR, QLM_MSG_DEFINITION_READ, dbLayer.status.lastError,
                        0, 0);
}

// One pass over the set: returns the lines added, 0 after a reported read error, or -1 when
// a record changed under the walk and the listing has to start again.
int ListOnePass(HWND dialog, HWND list, std::uint8_t definitionType) {
    const unsigned char key[2] = {definitionType, 0};
    unsigned char record[kDefinitionSize] = {};
    if (DbStartSet(kDefinitionTypeNumberKey, key, record, 1) != 0) {
        switch (dbLayer.status.lastError) {
            case XRB_CHANGED:
                return -1;
            case XRB_NO_RECORD:
                return 0;
            default:
                ReportReadError(dialog);
                return 0;
        }
    }
    int count = 0;
    for (;;) {
        ++count;
        AddLine(list, record[kNumberOffset], reinterpret_cast<const char*>(record + kTextOffset));
        if (DbNextInSet(kDefinitionTypeNumberKey, record) == 0) {
            continue;
        }
        switch (dbLayer.status.lastError) {
            case XRB_NO_RECORD:
                return count;
            case XRB_CHANGED:
                return -1;
            default:
                ReportReadError(dialog);
                return 0;
        }
    }
}

// Reads the number at the start of a line, blanks skipped; the all line reads as 0.
std::uint8_t LineNumber(const char* line) {
    while (*line == ' ') {
        ++line;
    }
    unsigned number = 0;
    for (; *line >= '0' && *line <= '9' && number <= 255; ++line) {
        number = number * 10 + static_cast<unsigned>(*line - '0');
    }
    return static_cast<std::uint8_t>(number);
}

void TakeSelectedLine(HWND dialog) {
    picker.chosenNumber = 0;
    const HWND list = win::GetDlgItem(dialog, kDefinitionList);
    const int selected = win::ListBox_GetCurSel(list);
    if (selected == win::LB_ERR) {
        win::EndDialog(dialog, 0);
        return;
    }
    char line[kLineSize] = {};
    win::ListBox_GetText(list, selected, line, sizeof line);
    picker.chosenNumber = LineNumber(line);
    win::EndDialog(dialog, 1);
}

}  // namespace

int FillDefinitionList(HWND dialog, HWND list, std::uint8_t definitionType,
                       const TableDesc& table) {
    if (OpenTable(table) == 0) {
        return -1;
    }
    win::SetRedraw(list, false);
    int count = 0;
    {
        WaitCursor waitCursor;
        // A record that keeps changing must neither hang the picker nor list lines twice:
        // every restart begins from a cleared list, and the starts are bounded.
        for (int start = 1;; ++start) {
            StartListing(list);
            count = ListOnePass(dialog, list, definitionType);
            if (count >= 0) {
                break;
            }
            if (start == kMostSetStarts) {
                ReportReadError(dialog);
                count = 0;
                break;
            }
        }
        CloseTable(table);
        win::SetRedraw(list, true);
        if (QWidget* widget = WidgetFromWindow(list)) {
            widget->repaint();
        }
    }
    return count;
}

std::intptr_t FindDefDlgProc(HWND dialog, unsigned message, std::uintptr_t wParam,
                             std::intptr_t lParam) {
    switch (message) {
        case win::WM_INITDIALOG: {
            const auto* table = reinterpret_cast<const TableDesc*>(lParam);
            const HWND list = win::GetDlgItem(dialog, kDefinitionList);
            picker.definitionCount =
                FillDefinitionList(dialog, list, picker.definitionType, *table);
            if (picker.definitionCount == 0) {
                win::EndDialog(dialog, 0);
                return 1;
            }
            win::SetWindowText(dialog, "Select Billing Type");
            win::SetFocus(list);
            return 0;
        }
        case win::WM_COMMAND: {
            const int number = win::LOWORD(wParam);
            const int code = win::HIWORD(wParam);
            if (number == win::IDOK || (number == kDefinitionList && code == win::LBN_DBLCLK)) {
                TakeSelectedLine(dialog);
                return 1;
            }
            if (number == win::IDCANCEL) {
                win::EndDialog(dialog, 0);
                return 1;
            }
            return number == kDefinitionList ? 1 : 0;
        }
        default:
            return 0;
    }
}

std::int16_t SelectBillingType(HWND owner, HINSTANCE instance, const TableDesc& table,
                               std::uint8_t definitionType) {
    picker.allLineWanted = true;
    picker.definitionType = definitionType;
    const std::intptr_t result =
        win::DialogBoxParam(instance, kFindDefinitionDialogName, owner, FindDefDlgProc,
                            reinterpret_cast<std::intptr_t>(&table));
    picker.allLineWanted = false;
    if (result == -1) {
        QLM_MessageByNumber(owner, QLM_KIND_ERROR, QLM_MSG_NO_MEMORY, 0, 0, QLM_MB_SYSTEMMODAL);
        return -1;
    }
    if (result == 0) {
        return -1;
    }
    return picker.chosenNumber;
}
