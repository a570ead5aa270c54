// The controls of a template dialog for its procedure: texts, numbers, buttons, edit fields
// and list boxes.
#include "dialogs/dialog_items.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <algorithm>
#include <cstring>
#include <limits>

#include "dialogs/dialog_builder.h"
#include "dialogs/dialog_edit.h"
#include "dialogs/dialog_text.h"
#include "qt_window.h"

namespace win {
namespace {

QWidget* Widget(HWND window) {
    return WidgetFromWindow(window);
}

template <typename T>
T* As(HWND window) {
    // The cast gives nullptr both for no widget and for a widget of another class, so callers need
    // a single test.
    return dynamic_cast<T*>(Widget(window));
}

QAbstractButton* Button(HWND dialog, int number) {
    return dynamic_cast<QAbstractButton*>(Control(dynamic_cast<QDialog*>(Widget(dialog)), number));
}

// Copies at most size - 1 bytes and a terminator; returns the bytes copied.
int CopyBounded(const QByteArray& bytes, char* buffer, int size) {
    // With no room at all nothing is written, not even the terminator.
    if (buffer == nullptr || size <= 0) {
        return 0;
    }
    // One byte is kept for the terminator: 10 bytes into a buffer of 4 copy 3 and return 3.
    const int count = static_cast<int>(std::min<qsizetype>(bytes.size(), size - 1));
    std::memcpy(buffer, bytes.constData(), static_cast<std::size_t>(count));
    buffer[count] = '\0';
    return count;
}

// The widget must not be null. Kinds without a text of their own, such as lists, fall through to
// the window title, as does the dialog itself; SetTextOf makes the same choices, so a text set
// there is read back here.
QString TextOf(const QWidget* widget) {
    if (auto* edit = dynamic_cast<const QLineEdit*>(widget)) {
        return edit->text();
    }
    if (auto* label = dynamic_cast<const QLabel*>(widget)) {
        return label->text();
    }
    if (auto* button = dynamic_cast<const QAbstractButton*>(widget)) {
        return button->text();
    }
    if (auto* box = dynamic_cast<const QGroupBox*>(widget)) {
        return box->title();
    }
    return widget->windowTitle();
}

void SetTextOf(QWidget* widget, const QString& text) {
    if (auto* edit = dynamic_cast<QLineEdit*>(widget)) {
        edit->setText(text);
        // A field given a text shows it from its start, with nothing selected.
        edit->setCursorPosition(0);
    } else if (auto* label = dynamic_cast<QLabel*>(widget)) {
        label->setText(text);
    } else if (auto* button = dynamic_cast<QAbstractButton*>(widget)) {
        button->setText(text);
    } else if (auto* box = dynamic_cast<QGroupBox*>(widget)) {
        box->setTitle(text);
    } else {
        widget->setWindowTitle(text);
    }
}

void SetChecked(QAbstractButton* button, bool checked) {
    QButtonGroup* group = button->group();
    if (!checked && group != nullptr && group->exclusive()) {
        // An exclusive group keeps its checked button; clearing it needs a moment without.
        group->setExclusive(false);
        button->setChecked(false);
        // The group is exclusive again from here on, though it may now have no checked button.
        group->setExclusive(true);
        return;
    }
    button->setChecked(checked);
}

// Reads a decimal number as the dialogs do; false for anything that is no number in range.
bool ParseDecimal(const QByteArray& text, bool isSigned, unsigned* value) {
    // Accepted are spaces, a minus if isSigned, digits, then spaces up to the end: " 42 " passes,
    // while "+5", "4 2" and an empty text fail. On failure *value is left untouched.
    qsizetype i = 0;
    const qsizetype size = text.size();
    while (i < size && text[i] == ' ') {
        ++i;
    }
    bool negative = false;
    if (isSigned && i < size && text[i] == '-') {
        negative = true;
        ++i;
    }
    const qsizetype digitsStart = i;
    std::uint64_t magnitude = 0;
    while (i < size && text[i] >= '0' && text[i] <= '9') {
        magnitude = magnitude * 10 + static_cast<unsigned>(text[i] - '0');
        // Testing after each digit keeps magnitude within 32 bits before the next multiplication,
        // so even a very long row of digits cannot overflow the 64-bit value.
        if (magnitude > std::numeric_limits<unsigned>::max()) {
            return false;
        }
        ++i;
    }
    const bool hadDigits = i > digitsStart;
    while (i < size && text[i] == ' ') {
        ++i;
    }
    if (!hadDigits || i != size) {
        return false;
    }
    if (isSigned) {
        // The negative side reaches one further: -2147483648 passes, 2147483648 does not.
        const std::uint64_t limit =
            negative ? std::uint64_t{1} << 31 : std::numeric_limits<std::int32_t>::max();
        if (magnitude > limit) {
            return false;
        }
        // The sign is applied in 64 bits, where 2147483648 can be negated. The result travels in
        // an unsigned, so -1 arrives as 4294967295 and the caller casts it back.
        const std::int64_t signedValue =
            negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
        *value = static_cast<unsigned>(static_cast<std::int32_t>(signedValue));
        return true;
    }
    *value = static_cast<unsigned>(magnitude);
    return true;
}

}  // namespace

HWND GetDlgItem(HWND dialog, int number) {
    return WindowFromWidget(Control(As<QDialog>(dialog), number));
}

int GetDlgCtrlID(HWND control) {
    return ControlNumber(Widget(control));
}

int GetDlgItemText(HWND dialog, int number, char* buffer, int size) {
    return GetWindowText(GetDlgItem(dialog, number), buffer, size);
}

// Two limits apply in turn: first at most characters whole characters are taken, then the text is
// shortened until its UTF-8 form fits the buffer. A missing control counts as empty text.
int GetDlgItemTextUtf8(HWND dialog, int number, int characters, char* buffer, int size) {
    const QWidget* control = Widget(GetDlgItem(dialog, number));
    const QString text = control != nullptr ? TextOf(control) : QString();
    // A character outside the basic plane is a surrogate pair: two units, one character.
    auto pairEndsAt = [&text](qsizetype end) {
        return end >= 2 && text[end - 1].isLowSurrogate() && text[end - 2].isHighSurrogate();
    };
    // end counts UTF-16 units while taken counts characters, so a surrogate pair moves end by 2
    // and taken by 1. A lone surrogate counts as one character.
    qsizetype end = 0;
    for (int taken = 0; end < text.size() && taken < characters; ++taken) {
        end +=
            end + 1 < text.size() && text[end].isHighSurrogate() && text[end + 1].isLowSurrogate()
                ? 2
                : 1;
    }
    QByteArray bytes = text.left(end).toUtf8();
    // Whole characters are dropped from the end, so the copy below never cuts through a UTF-8
    // sequence. For "aé" (3 bytes) and a size of 3 only 2 bytes have room, so "é" goes and "a" is
    // copied.
    while (end > 0 && size > 0 && bytes.size() > size - 1) {
        end -= pairEndsAt(end) ? 2 : 1;
        bytes = text.left(end).toUtf8();
    }
    return CopyBounded(bytes, buffer, size);
}

bool SetDlgItemText(HWND dialog, int number, const char* text) {
    return SetWindowText(GetDlgItem(dialog, number), text);
}

// A result of 0 can mean the number 0 or a failure; only translated tells them apart, and it may
// be null when the caller does not care.
unsigned GetDlgItemInt(HWND dialog, int number, bool* translated, bool isSigned) {
    const QWidget* control = Widget(GetDlgItem(dialog, number));
    unsigned value = 0;
    const bool ok =
        control != nullptr && ParseDecimal(DialogTextToBytes(TextOf(control)), isSigned, &value);
    if (translated != nullptr) {
        *translated = ok;
    }
    return ok ? value : 0;
}

bool SetDlgItemInt(HWND dialog, int number, unsigned value, bool isSigned) {
    // The same bits print differently: 4294967295 becomes "-1" when signed and "4294967295" when
    // not.
    const QString text =
        isSigned ? QString::number(static_cast<std::int32_t>(value)) : QString::number(value);
    // Digits and a minus sign survive Latin-1 unchanged, and the temporary bytes live until the
    // call returns.
    return SetDlgItemText(dialog, number, text.toLatin1().constData());
}

int GetWindowText(HWND window, char* buffer, int size) {
    const QWidget* widget = Widget(window);
    if (widget == nullptr) {
        // Copying empty bytes still terminates the caller's buffer, so it never keeps old content.
        return CopyBounded({}, buffer, size);
    }
    return CopyBounded(DialogTextToBytes(TextOf(widget)), buffer, size);
}

bool SetWindowText(HWND window, const char* text) {
    QWidget* widget = Widget(window);
    if (widget == nullptr) {
        return false;
    }
    SetTextOf(widget, DialogTextFromBytes(text));
    return true;
}

bool CheckDlgButton(HWND dialog, int number, unsigned check) {
    QAbstractButton* button = Button(dialog, number);
    // Push buttons are normally not checkable and are refused here.
    if (button == nullptr || !button->isCheckable()) {
        return false;
    }
    // Only BST_CHECKED checks the button; every other value clears it.
    SetChecked(button, check == BST_CHECKED);
    return true;
}

unsigned IsDlgButtonChecked(HWND dialog, int number) {
    // A number without a button reads as unchecked, the same as a cleared one.
    const QAbstractButton* button = Button(dialog, number);
    return button != nullptr && button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

// If check names no button, nothing changes. Otherwise it is checked, even outside first to last,
// and the other buttons in that range are cleared one by one, which also covers buttons that share
// no exclusive group. Numbers without a button are skipped.
bool CheckRadioButton(HWND dialog, int first, int last, int check) {
    QAbstractButton* chosen = Button(dialog, check);
    if (chosen == nullptr) {
        return false;
    }
    SetChecked(chosen, true);
    for (int number = first; number <= last; ++number) {
        if (QAbstractButton* other = Button(dialog, number); other && other != chosen) {
            SetChecked(other, false);
        }
    }
    return true;
}

bool EnableWindow(HWND window, bool enable) {
    QWidget* widget = Widget(window);
    if (widget == nullptr) {
        return false;
    }
    // The old state is read before the change and returned inverted: true means the widget was
    // disabled. A widget also counts as disabled while its parent is.
    const bool wasDisabled = !widget->isEnabled();
    widget->setEnabled(enable);
    return wasDisabled;
}

bool IsWindowEnabled(HWND window) {
    const QWidget* widget = Widget(window);
    return widget != nullptr && widget->isEnabled();
}

bool ShowWindow(HWND window, int show) {
    QWidget* widget = Widget(window);
    if (widget == nullptr) {
        return false;
    }
    // isVisible() is also false while the parent is not shown, so controls of a dialog not yet on
    // screen report false here.
    const bool wasVisible = widget->isVisible();
    widget->setVisible(show != SW_HIDE);
    return wasVisible;
}

HWND SetFocus(HWND window) {
    // This must be read before the focus moves. It is returned even when window has no widget and
    // the focus stays put.
    const HWND previous = GetFocus();
    if (QWidget* widget = Widget(window)) {
        widget->setFocus(Qt::OtherFocusReason);
    }
    return previous;
}

HWND GetFocus() {
    return WindowFromWidget(QApplication::focusWidget());
}

void Edit_LimitText(HWND edit, int count) {
    if (auto* field = As<DialogEdit>(edit)) {
        field->setTypingLimit(count);
    }
}

void Edit_SetSel(HWND edit, int start, int end) {
    auto* field = As<QLineEdit>(edit);
    if (field == nullptr) {
        return;
    }
    const int length = static_cast<int>(field->text().size());
    // Both ends are forced into the text, and a negative end means up to its end: in a text of 5,
    // start 2 and end -1 select 3 characters. An end before start gives a length of zero.
    const int from = std::clamp(start, 0, length);
    const int to = end < 0 ? length : std::clamp(end, from, length);
    field->setSelection(from, to - from);
}

int ListBox_AddString(HWND list, const char* text) {
    auto* box = As<QListWidget>(list);
    if (box == nullptr) {
        return LB_ERR;
    }
    const QString line = DialogTextFromBytes(text);
    int index = box->count();
    // The search relies on the lines already being in order without regard to case. Equal lines
    // are passed, so a new one lands after them: "Beta" added to "alpha" and "gamma" gets index 1.
    if ((ControlStyles(box) & kSorted) != 0) {
        index = 0;
        while (index < box->count() &&
               QString::compare(box->item(index)->text(), line, Qt::CaseInsensitive) <= 0) {
            ++index;
        }
    }
    // With the box's signals blocked, filling the list by program does not look like a selection
    // made by the user.
    const QSignalBlocker quiet(box);
    box->insertItem(index, line);
    return index;
}

void ListBox_ResetContent(HWND list) {
    if (auto* box = As<QListWidget>(list)) {
        const QSignalBlocker quiet(box);
        box->clear();
    }
}

int ListBox_GetCount(HWND list) {
    const auto* box = As<QListWidget>(list);
    return box != nullptr ? box->count() : LB_ERR;
}

int ListBox_GetCurSel(HWND list) {
    const auto* box = As<QListWidget>(list);
    if (box == nullptr) {
        return LB_ERR;
    }
    // The selection is asked for, not the current row, because Qt can have a current row that is
    // not selected.
    const QList<QListWidgetItem*> selected = box->selectedItems();
    return selected.isEmpty() ? LB_ERR : box->row(selected.front());
}

int ListBox_SetCurSel(HWND list, int index) {
    auto* box = As<QListWidget>(list);
    if (box == nullptr) {
        return LB_ERR;
    }
    const QSignalBlocker quiet(box);
    // Any index outside the list clears the selection; a negative one counts as success and
    // returns 0, one past the end returns LB_ERR.
    if (index < 0 || index >= box->count()) {
        box->clearSelection();
        return index < 0 ? 0 : LB_ERR;
    }
    // The row becomes both current and selected, so ListBox_GetCurSel finds it.
    box->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    return index;
}

int ListBox_GetText(HWND list, int index, char* buffer, int size) {
    const auto* box = As<QListWidget>(list);
    if (box == nullptr || index < 0 || index >= box->count()) {
        return LB_ERR;
    }
    // The count returned is that of the bytes copied, less than the line's length when the buffer
    // is too small.
    return CopyBounded(DialogTextToBytes(box->item(index)->text()), buffer, size);
}

void SetRedraw(HWND window, bool redraw) {
    if (QWidget* widget = Widget(window)) {
        // Painting stays off until a call with true, so each call with false needs one to follow
        // it.
        widget->setUpdatesEnabled(redraw);
    }
}

}  // namespace win
