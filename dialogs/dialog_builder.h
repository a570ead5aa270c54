// The builder that turns a dialog template into a real Qt dialog: widgets placed in dialog
// units of the template's font, Tab order as the resource order, radio groups, mnemonics,
// and the dialog's keyboard (Esc, Enter, Close) turned into the commands of its controls.
#pragma once

#include <QDialog>
#include <QFont>
#include <QRect>
#include <cstdint>
#include <functional>
#include <memory>

#include "resources/dialog_template.h"

class QKeyEvent;
class QCloseEvent;

// The pixels of the horizontal base unit (4 dialog units across) and the vertical one (8
// dialog units down) of a font.
struct DialogBaseUnits {
    int x = 0;
    int y = 0;
};

// The base units of font: x is the width of "A".."Z" and "a".."z" divided by 52 and
// rounded (the average character width as the dialogs of the suite measure it), y the
// character height.
DialogBaseUnits BaseUnitsOf(const QFont& font);

// A rectangle in dialog units as pixels, each edge rounded to the nearest pixel.
QRect DialogUnitsToPixels(const QRect& dialogUnits, DialogBaseUnits units);

// The font of a template: its face at its point size when the system has that face,
// otherwise the system's general (sans serif) face at that size.
QFont DialogFontOf(const DialogTemplate& dialogTemplate);

// The kind of a notification from a list (see TemplateDialog::NotifyHandler).
struct ControlNotification {
    int number = 0;   // the control's number
    int code = 0;     // the notification code
    int item = -1;    // the row concerned, -1 for none
    int column = -1;  // the column concerned, -1 for none
};

// A dialog built from a template. It sends what the user does to its handlers:
// - commands: a button clicked (code 0), an edit field's focus gained (256), lost (512) or
//   text changed (768), a list box's selection changed (1) or a line double-clicked (2,
//   both only with kNotify); Esc, the window's Close and the system menu send command 2,
//   Enter presses the focused push button, else sends the default button's command (the
//   kDefaultButton control, or 1 when there is none).
// - notifications of list views: a row double-clicked (-3, then -114), a column header
//   clicked (-108).
// Nothing is sent once the dialog has been ended.
class TemplateDialog : public QDialog {
  public:
    using CommandHandler = std::function<void(int number, int code)>;
    using NotifyHandler = std::function<void(const ControlNotification& notification)>;

    TemplateDialog(const DialogTemplate& dialogTemplate, QWidget* owner);
    ~TemplateDialog() override;
    TemplateDialog(const TemplateDialog&) = delete;
    TemplateDialog& operator=(const TemplateDialog&) = delete;

    const DialogTemplate& dialogTemplate() const { return *template_; }
    DialogBaseUnits baseUnits() const { return baseUnits_; }

    void setCommandHandler(CommandHandler handler) { commandHandler_ = std::move(handler); }
    void setNotifyHandler(NotifyHandler handler) { notifyHandler_ = std::move(handler); }

    // Sends a command or notification to the handler, unless the dialog has been ended.
    void sendCommand(int number, int code);
    void sendNotification(const ControlNotification& notification);

    // Ends the dialog with result: it hides, a running exec() returns, and nothing more is
    // sent to the handlers.
    void endDialog(std::intptr_t result);
    bool ended() const { return ended_; }
    std::intptr_t endResult() const { return endResult_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

  private:
    int defaultCommand() const;

    const DialogTemplate* template_;
    DialogBaseUnits baseUnits_;
    CommandHandler commandHandler_;
    NotifyHandler notifyHandler_;
    bool ended_ = false;
    std::intptr_t endResult_ = 0;
};

// Builds the dialog of a template with all its controls, over owner (nullptr = none), not
// yet shown. The controls are real widgets: QGroupBox, QLabel, DialogEdit (a QLineEdit),
// QPushButton, QCheckBox, QRadioButton (one exclusive QButtonGroup per radio group),
// QListWidget for list boxes (shrunk to whole lines) and QTreeWidget (no columns yet) for
// list views; arrow keys move within the template's groups. Control numbers are found with
// Control(). The caller owns the dialog.
std::unique_ptr<TemplateDialog> BuildDialog(const DialogTemplate& dialogTemplate, QWidget* owner);

// The first control of dialog with that number, or nullptr. Valid while the dialog lives.
QWidget* Control(const QDialog* dialog, int number);

// The number of a control made by the builder, or 0 for any other widget.
int ControlNumber(const QWidget* control);

// The template styles (ControlStyle bits) of a control made by the builder, or 0.
std::uint32_t ControlStyles(const QWidget* control);
