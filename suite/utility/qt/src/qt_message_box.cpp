// Message boxes of the suite as QMessageBox: desktop style bits in, desktop button numbers out.
#include <QMessageBox>
#include <QPushButton>

#include "corvane/qt_presenter.h"

namespace corvane {
namespace {

// A style packs two choices: the low four bits pick the buttons, the next four the icon. A style
// of 0x21 splits into button value 1 and icon value 0x20, the question mark.
constexpr unsigned kButtonBits = 0xFu;
constexpr unsigned kIconBits = 0xF0u;
constexpr unsigned kIconQuestion = 0x20u;

QMessageBox::Icon IconOf(unsigned style) {
    switch (style & kIconBits) {
        case QLM_MB_ICONHAND:
            return QMessageBox::Critical;
        case kIconQuestion:
            return QMessageBox::Question;
        case QLM_MB_ICONEXCLAMATION:
            return QMessageBox::Warning;
        case QLM_MB_ICONINFORMATION:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

}  // namespace

int ShowQtMessageBox(QWidget* owner, const std::string& text, const std::string& caption,
                     unsigned style) {
    QMessageBox box(owner);
    box.setIcon(IconOf(style));
    box.setWindowTitle(QString::fromStdString(caption));
    box.setText(QString::fromStdString(text));
    // Without this Qt guesses the format, and a text that looks like markup would be rendered
    // instead of shown as written.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);

    // A pointer stays null when the box does not offer that button; the choices of default, escape
    // and answer below all rely on it.
    QAbstractButton* ok = nullptr;
    QAbstractButton* retry = nullptr;
    QAbstractButton* cancel = nullptr;
    switch (style & kButtonBits) {
        case QLM_MB_OKCANCEL:
            ok = box.addButton(QMessageBox::Ok);
            cancel = box.addButton(QMessageBox::Cancel);
            break;
        case QLM_MB_RETRYCANCEL:
            retry = box.addButton(QMessageBox::Retry);
            cancel = box.addButton(QMessageBox::Cancel);
            break;
        default:
            ok = box.addButton(QMessageBox::Ok);
            break;
    }
    // Each case above adds OK or Retry, so one of the two is there to be the default.
    box.setDefaultButton(static_cast<QPushButton*>(ok != nullptr ? ok : retry));
    // Esc and the title bar's close take the box's way out, as on the desktop.
    box.setEscapeButton(cancel != nullptr ? cancel : ok);
    box.exec();

    QAbstractButton* clicked = box.clickedButton();
    // The null tests matter because clickedButton() may itself be null: in a box with only OK, a
    // null click would otherwise equal the null retry and be answered as Retry.
    if (clicked == retry && retry != nullptr) {
        return QLM_IDRETRY;
    }
    if (clicked == ok && ok != nullptr) {
        return QLM_IDOK;
    }
    // Reached for Cancel and when no button was recorded, so a box without Cancel still answers
    // OK.
    return cancel != nullptr ? QLM_IDCANCEL : QLM_IDOK;
}

}  // namespace corvane
