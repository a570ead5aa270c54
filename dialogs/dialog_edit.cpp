// The edit field of the template dialogs: typing limit and focus reports.
#include "dialogs/dialog_edit.h"

#include <QFocusEvent>

DialogEdit::DialogEdit(QWidget* parent) : QLineEdit(parent) {}

void DialogEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    if (focusHandler_ && event->reason() != Qt::PopupFocusReason) {
        focusHandler_(true);
    }
}

void DialogEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (focusHandler_ && event->reason() != Qt::PopupFocusReason) {
        focusHandler_(false);
    }
}

// Every way the user inserts text passes through one of these handlers; each compares the
// text before and after.
void DialogEdit::keyPressEvent(QKeyEvent* event) {
    const QString before = text();
    QLineEdit::keyPressEvent(event);
    enforceTypingLimit(before);
}

void DialogEdit::inputMethodEvent(QInputMethodEvent* event) {
    const QString before = text();
    QLineEdit::inputMethodEvent(event);
    enforceTypingLimit(before);
}

void DialogEdit::contextMenuEvent(QContextMenuEvent* event) {
    const QString before = text();
    QLineEdit::contextMenuEvent(event);
    enforceTypingLimit(before);
}

void DialogEdit::mouseReleaseEvent(QMouseEvent* event) {
    const QString before = text();
    QLineEdit::mouseReleaseEvent(event);
    enforceTypingLimit(before);
}

void DialogEdit::dropEvent(QDropEvent* event) {
    const QString before = text();
    QLineEdit::dropEvent(event);
    enforceTypingLimit(before);
}

void DialogEdit::enforceTypingLimit(const QString& before) {
    const QString after = text();
    const qsizetype allowed = std::max<qsizetype>(typingLimit_, before.size());
    if (typingLimit_ <= 0 || after.size() <= allowed) {
        return;
    }
    // The inserted text ends at the cursor; keep as much of its start as fits, as a field
    // with a length limit does.
    const qsizetype excess = after.size() - allowed;
    const qsizetype end = cursorPosition();
    const qsizetype start = std::max<qsizetype>(0, end - excess);
    QString cut = after;
    cut.remove(start, end - start);
    setText(cut);
    setCursorPosition(static_cast<int>(start));
}
