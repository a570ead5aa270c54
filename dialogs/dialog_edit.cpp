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
// length after with what stayed of the text before. Typing, input methods and the context
// menu's paste replace the selection; a middle-click paste and a drop insert beside it.
void DialogEdit::keyPressEvent(QKeyEvent* event) {
    const QString before = text();
    const qsizetype kept = before.size() - selectedText().size();
    QLineEdit::keyPressEvent(event);
    enforceTypingLimit(before, kept);
}

void DialogEdit::inputMethodEvent(QInputMethodEvent* event) {
    const QString before = text();
    const qsizetype kept = before.size() - selectedText().size();
    QLineEdit::inputMethodEvent(event);
    enforceTypingLimit(before, kept);
}

void DialogEdit::contextMenuEvent(QContextMenuEvent* event) {
    const QString before = text();
    const qsizetype kept = before.size() - selectedText().size();
    QLineEdit::contextMenuEvent(event);
    enforceTypingLimit(before, kept);
}

void DialogEdit::mouseReleaseEvent(QMouseEvent* event) {
    const QString before = text();
    const qsizetype kept = before.size();
    QLineEdit::mouseReleaseEvent(event);
    enforceTypingLimit(before, kept);
}

void DialogEdit::dropEvent(QDropEvent* event) {
    const QString before = text();
    const qsizetype kept = before.size();
    QLineEdit::dropEvent(event);
    enforceTypingLimit(before, kept);
}

void DialogEdit::enforceTypingLimit(const QString& before, qsizetype kept) {
    const QString after = text();
    if (after == before) {
        return;
    }
    // Text set by the program may be longer than the limit; the user adds nothing to it.
    const qsizetype allowed = std::max<qsizetype>(typingLimit_, kept);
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
