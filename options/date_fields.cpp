// The date entry fields: the focus-loss rewrite, and the reading and checking of a field on OK.
#include "options/date_fields.h"

#include "dialogs/dialog_items.h"
#include "dialogs/dialog_proc.h"

namespace {

// Turns typed date text into a DateNum in two stages: the field is first rewritten as standard
// text, then read back and converted. The rewrite sends two-digit years through the short-year
// reader and the sliding century window, and other text straight to the library. ReadDateField
// runs the rewrite itself before reading, so both stages happen on OK too. A DateNum of 0 stands
// for no date throughout.
constexpr int kLostFocus = 512;

// The first kDateFieldChars characters of the field.
void ReadFieldText(HWND window, int control, char* text) {
    win::GetDlgItemText(window, control, text, kDateFieldChars + 1);
}

}  // namespace

int16_t DateFieldKillFocus(HWND window, uintptr_t commandWord, intptr_t) {
    if (win::HIWORD(commandWord) != kLostFocus) {
        return 0;
    }
    const int control = win::LOWORD(commandWord);
    char text[kDateTextSize] = {};
    ReadFieldText(window, control, text);
    char standard[kDateTextSize] = {};
    // Text that does not convert stays as typed, without a message; errors are reported by
    // ReadDateField.
    if (NormalizeDateText(text, standard) == 0) {
        return 0;
    }
    win::SetDlgItemText(window, control, standard);
    return 1;
}

int16_t ShowDateFieldError(HWND window, int control, DateNum* date, int16_t messageNumber) {
    QLM_MessageByNumber(window, QLM_KIND_ERROR, messageNumber, 0, 0, 0);
    const HWND field = win::GetDlgItem(window, control);
    win::SetFocus(field);
    win::Edit_SetSel(field, 0, -1);
    *date = 0;
    return 0;
}

int16_t ReadDateField(HWND window, int control, DateNum* date, uint8_t required) {
    DateFieldKillFocus(window, win::MAKEWPARAM(control, kLostFocus), 0);
    char text[kDateTextSize] = {};
    ReadFieldText(window, control, text);
    const DateReading reading = CheckDateText(text, required != 0);
    if (!reading.accepted()) {
        return ShowDateFieldError(window, control, date, reading.message);
    }
    *date = reading.date;
    return 1;
}
