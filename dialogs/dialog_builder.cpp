// The builder of template dialogs: widgets, dialog units, radio groups, mnemonics, Tab order
// and the dialog's keyboard.
#include "dialogs/dialog_builder.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>

#include "dialogs/dialog_edit.h"
#include "dialogs/dialog_groups.h"

namespace {

// Builds a working Qt dialog from a constant DialogTemplate and routes what the user does to the
// dialog's handlers. BuildDialog measures the dialog font, makes and places one widget per
// template control, then wires signals, radio groups and mnemonics. User actions pass through
// sendCommand or sendNotification, which fall silent once ended_ is set. Escape, Enter and the
// close button become commands as well, so the dialog stays open until endDialog is called. Number
// and styles are kept as properties on the widgets, where Control, ControlNumber and ControlStyles
// read them back.
constexpr char kNumberProperty[] = "daybrookControlNumber";
constexpr char kStylesProperty[] = "daybrookControlStyles";
// Sent for Escape, for the window's close button and for reject(), whether or not the template has
// a control with this number.
constexpr int kCommandCancel = 2;
constexpr int kCommandOk = 1;

// Notification codes the dialog sends (the values the dialog procedures expect).
constexpr int kButtonClicked = 0;
constexpr int kEditGainedFocus = 0x100;
constexpr int kEditLostFocus = 0x200;
constexpr int kEditChanged = 0x300;
constexpr int kListSelectionChanged = 1;
constexpr int kListDoubleClicked = 2;
// The negative codes travel through sendNotification, with a row and a column; the others go
// through sendCommand.
constexpr int kListViewDoubleClicked = -3;
constexpr int kListViewColumnClicked = -108;
constexpr int kListViewItemActivated = -114;

// A group box whose mnemonic moves the focus to the control after it, as dialogs do.
class MnemonicGroupBox : public QGroupBox {
  public:
    using QGroupBox::QGroupBox;
    // The target is not owned. It is null when no later control takes the focus.
    void setTarget(QWidget* target) { target_ = target; }

  protected:
    // The controls are siblings of the box, not its children, so the base class, which looks for a
    // focus widget among its own children, would not reach them.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::Shortcut) {
            if (target_ != nullptr && target_->isEnabled()) {
                target_->setFocus(Qt::ShortcutFocusReason);
            }
            // The mnemonic is used up even when there is no target or the target is disabled.
            return true;
        }
        return QGroupBox::event(event);
    }

  private:
    QWidget* target_ = nullptr;
};

// Check boxes and radio buttons answer a click anywhere in their rectangle, not only on
// their mark and text.
class DialogCheckBox : public QCheckBox {
  public:
    DialogCheckBox(const QString& text, QWidget* parent, bool automatic)
        : QCheckBox(text, parent), automatic_(automatic) {}

  protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
    // A check box that is not automatic is checked by the program: a click only tells.
    void nextCheckState() override {
        if (automatic_) {
            QCheckBox::nextCheckState();
        }
    }

  private:
    bool automatic_;
};

class DialogRadioButton : public QRadioButton {
  public:
    using QRadioButton::QRadioButton;

  protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

// Rounds value * numerator / denominator to the nearest integer, halves away from zero.
int ScaleRounded(int value, int numerator, int denominator) {
    // The product is formed in double, so it cannot overflow int. For example, 7 * 6 / 4 = 10.5
    // gives 11, and -10.5 gives -11.
    return static_cast<int>(
        std::lround(static_cast<double>(value) * numerator / static_cast<double>(denominator)));
}

// True when at least one bit of style is set, so a style of several bits would match on a partial
// overlap.
bool Has(const ControlTemplate& control, std::uint32_t style) {
    return (control.styles & style) != 0;
}

QWidget* MakeStatic(const ControlTemplate& control, QWidget* parent) {
    // The text keeps its '&'. QLabel treats it as a mnemonic only once SetMnemonicTargets has
    // given the label a buddy.
    auto* label = new QLabel(QString::fromLatin1(control.text), parent);
    // QLabel centres its text vertically by default, so the top alignment has to be asked for.
    label->setAlignment((Has(control, kRightAligned) ? Qt::AlignRight : Qt::AlignLeft) |
                        Qt::AlignTop);
    label->setWordWrap(true);
    if (Has(control, kSunken)) {
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    }
    label->setFocusPolicy(Qt::NoFocus);
    return label;
}

QWidget* MakeEdit(const ControlTemplate& control, QWidget* parent) {
    auto* edit = new DialogEdit(parent);
    // Set before ConnectControl runs, so the template's own text is not reported as a change.
    edit->setText(QString::fromLatin1(control.text));
    edit->setFrame(Has(control, kBorder));
    return edit;
}

// A list box as the dialogs have it: it shows whole lines only, and while nothing is
// selected Down and Home select the first line (Qt's list would move past the line it
// marks as current on gaining the focus, or stay on it without selecting it).
class DialogListBox : public QListWidget {
  public:
    using QListWidget::QListWidget;

    // Shrinks a height to the frame and the whole lines that fit in it.
    int wholeLinesHeight(int height) {
        // Applies the style and font first, because the line height measured below depends on
        // them.
        ensurePolished();
        // A temporary row to measure. The clear() below empties the whole list, so this must run
        // before the list is filled, and before ConnectControl so that nothing is reported.
        addItem(QStringLiteral("X"));
        // The lower bound of 1 keeps the division below from dividing by zero.
        const int line = std::max(1, sizeHintForRow(0));
        clear();
        const int frame = 2 * frameWidth();
        // With a height of 100, a frame of 2 and lines of 15, 98 / 15 gives 6 lines and a result
        // of 92. At least one line is kept, so a very small height can grow.
        return frame + std::max(1, (height - frame) / line) * line;
    }

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        const bool toFirst = event->key() == Qt::Key_Down || event->key() == Qt::Key_Home;
        if (toFirst && event->modifiers() == Qt::NoModifier && count() > 0 &&
            selectedItems().isEmpty()) {
            // Makes the first line both current and selected, which also emits
            // itemSelectionChanged. Returning here keeps Qt from moving on to the second line with
            // the same key.
            setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
            return;
        }
        QListWidget::keyPressEvent(event);
    }
};

QWidget* MakeListBox(const ControlTemplate& control, QWidget* parent) {
    auto* list = new DialogListBox(parent);
    // One height for all rows, which the whole-line arithmetic of wholeLinesHeight relies on.
    list->setUniformItemSizes(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Has(control, kVScroll) ? Qt::ScrollBarAsNeeded
                                                            : Qt::ScrollBarAlwaysOff);
    if (!Has(control, kBorder)) {
        // Must be settled before wholeLinesHeight is called, because removing the frame changes
        // frameWidth().
        list->setFrameShape(QFrame::NoFrame);
    }
    return list;
}

QWidget* MakeListView(const ControlTemplate& control, QWidget* parent) {
    auto* list = new QTreeWidget(parent);
    // Starts without columns; whoever fills the list has to define them.
    list->setColumnCount(0);
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(Has(control, kSingleSelection) ? QAbstractItemView::SingleSelection
                                                          : QAbstractItemView::ExtendedSelection);
    // Without kReportView the header is hidden, so there is nothing to click for a column
    // notification.
    list->setHeaderHidden(!Has(control, kReportView));
    // The rows are ordered by whoever fills the list; the header only reports its clicks.
    // (Switching sorting off makes the header unclickable, so it comes first.)
    list->setSortingEnabled(false);
    list->header()->setSectionsClickable(true);
    list->header()->setStretchLastSection(false);
    if (!Has(control, kBorder)) {
        list->setFrameShape(QFrame::NoFrame);
    }
    return list;
}

// The parent owns the widget returned. A new ControlKind needs a case here, because BuildDialog
// uses the result at once.
QWidget* MakeWidget(const ControlTemplate& control, QWidget* parent) {
    const QString text = QString::fromLatin1(control.text);
    switch (control.kind) {
        case ControlKind::GroupBox: {
            auto* box = new MnemonicGroupBox(text, parent);
            box->setFocusPolicy(Qt::NoFocus);
            // Lets a click inside the frame pass through the box to what lies beneath it.
            box->setAttribute(Qt::WA_TransparentForMouseEvents);
            return box;
        }
        case ControlKind::Static:
            return MakeStatic(control, parent);
        case ControlKind::Edit:
            return MakeEdit(control, parent);
        case ControlKind::PushButton: {
            auto* button = new QPushButton(text, parent);
            // In a QDialog a push button is auto-default unless told otherwise, and would take
            // over the default role on gaining the focus.
            button->setAutoDefault(false);
            button->setDefault(Has(control, kDefaultButton));
            return button;
        }
        case ControlKind::CheckBox:
            return new DialogCheckBox(text, parent, Has(control, kAuto));
        case ControlKind::RadioButton: {
            auto* radio = new DialogRadioButton(text, parent);
            // Grouping comes from the template's groups, not from sharing a parent.
            radio->setAutoExclusive(false);
            return radio;
        }
        case ControlKind::ListBox:
            return MakeListBox(control, parent);
        case ControlKind::ListView:
            return MakeListView(control, parent);
    }
    return nullptr;
}

// Wires what the user does with a control to the dialog's commands and notifications.
void ConnectControl(TemplateDialog* dialog, const ControlTemplate& control, QWidget* widget) {
    const int number = control.number;
    if (auto* edit = dynamic_cast<DialogEdit*>(widget)) {
        edit->setFocusHandler([dialog, number](bool gained) {
            dialog->sendCommand(number, gained ? kEditGainedFocus : kEditLostFocus);
        });
        // textChanged also fires when the program sets the text, so a handler that writes to the
        // edit gets a further command from its own change.
        QObject::connect(edit, &QLineEdit::textChanged, dialog,
                         [dialog, number] { dialog->sendCommand(number, kEditChanged); });
    } else if (auto* button = dynamic_cast<QAbstractButton*>(widget)) {
        // Push buttons, check boxes and radio buttons all arrive here. clicked, unlike toggled, is
        // not emitted when the program calls setChecked.
        QObject::connect(button, &QAbstractButton::clicked, dialog,
                         [dialog, number] { dialog->sendCommand(number, kButtonClicked); });
    } else if (auto* list = dynamic_cast<QListWidget*>(widget)) {
        // A list box without kNotify sends neither selection changes nor double clicks.
        if (Has(control, kNotify)) {
            QObject::connect(list, &QListWidget::itemSelectionChanged, dialog, [dialog, number] {
                dialog->sendCommand(number, kListSelectionChanged);
            });
            QObject::connect(list, &QListWidget::itemDoubleClicked, dialog,
                             [dialog, number] { dialog->sendCommand(number, kListDoubleClicked); });
        }
    } else if (auto* view = dynamic_cast<QTreeWidget*>(widget)) {
        QObject::connect(
            view, &QTreeWidget::itemDoubleClicked, dialog,
            [dialog, number, view](QTreeWidgetItem* item, int column) {
                const int row = view->indexOfTopLevelItem(item);
                // One double click gives two notifications, in this order. If the handler ends the
                // dialog on the first, sendNotification drops the second.
                dialog->sendNotification({number, kListViewDoubleClicked, row, column});
                dialog->sendNotification({number, kListViewItemActivated, row, column});
            });
        QObject::connect(view->header(), &QHeaderView::sectionClicked, dialog,
                         [dialog, number](int column) {
                             // Row -1 stands for no row, since the click was on the header.
                             dialog->sendNotification({number, kListViewColumnClicked, -1, column});
                         });
    }
}

// Gives labels and group boxes with a mnemonic the next control that takes the focus.
void SetMnemonicTargets(const DialogTemplate& dialogTemplate,
                        const std::vector<QWidget*>& widgets) {
    const auto& controls = dialogTemplate.controls;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (TakesFocus(controls[i].kind) || !QString::fromLatin1(controls[i].text).contains('&')) {
            continue;
        }
        QWidget* target = nullptr;
        // Looks only forward and stops at the first match: for a label at 3, a static at 4 and an
        // edit at 5, the target is widget 5. With nothing suitable after it, the target stays
        // null.
        for (std::size_t j = i + 1; j < controls.size() && target == nullptr; ++j) {
            if (TakesFocus(controls[j].kind)) {
                target = widgets[j];
            }
        }
        if (auto* label = dynamic_cast<QLabel*>(widgets[i])) {
            label->setBuddy(target);
        } else if (auto* box = dynamic_cast<MnemonicGroupBox*>(widgets[i])) {
            box->setTarget(target);
        }
    }
}

}  // namespace

DialogBaseUnits BaseUnitsOf(const QFont& font) {
    const QFontMetrics metrics(font);
    // The string has 52 letters, so dividing its width by 52 gives the average letter width: 364
    // pixels give 7.
    const int alphabetWidth = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return {ScaleRounded(alphabetWidth, 1, 52), metrics.height()};
}

// Four horizontal units make one base width and eight vertical units one base height. With a base
// of 7 by 16, a width of 50 gives 87.5, rounded to 88, and a height of 14 gives 28. Position and
// size are rounded separately, so edges that agree in dialog units can differ by a pixel.
QRect DialogUnitsToPixels(const QRect& dialogUnits, DialogBaseUnits units) {
    return QRect(ScaleRounded(dialogUnits.x(), units.x, 4),
                 ScaleRounded(dialogUnits.y(), units.y, 8),
                 ScaleRounded(dialogUnits.width(), units.x, 4),
                 ScaleRounded(dialogUnits.height(), units.y, 8));
}

QFont DialogFontOf(const DialogTemplate& dialogTemplate) {
    const QString face = QString::fromLatin1(dialogTemplate.fontFace);
    // Checked by name because QFont would silently substitute another family for one that is not
    // installed. The template's point size applies in both cases.
    QFont font = QFontDatabase::families().contains(face)
                     ? QFont(face)
                     : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(dialogTemplate.fontPointSize);
    return font;
}

// Only the template's address is kept, and defaultCommand reads it later, so the template must
// outlive the dialog.
TemplateDialog::TemplateDialog(const DialogTemplate& dialogTemplate, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint),
      template_(&dialogTemplate) {
    // Comes before the measuring, because the base units must match this font. Controls created
    // later inherit it, so their text fits the scaled rectangles.
    setFont(DialogFontOf(dialogTemplate));
    baseUnits_ = BaseUnitsOf(font());
    setWindowTitle(QString::fromLatin1(dialogTemplate.caption));
}

TemplateDialog::~TemplateDialog() {
    // The controls go after this object; what they report while going reaches nobody.
    ended_ = true;
    for (QObject* child : children()) {
        QObject::disconnect(child, nullptr, this, nullptr);
        // The focus handler is a stored callback, not a Qt connection, so disconnect does not
        // remove it. It captures the dialog and must not run once this destructor has finished.
        if (auto* edit = dynamic_cast<DialogEdit*>(child)) {
            edit->setFocusHandler(nullptr);
        }
    }
}

void TemplateDialog::sendCommand(int number, int code) {
    if (!ended_ && commandHandler_) {
        commandHandler_(number, code);
    }
}

void TemplateDialog::sendNotification(const ControlNotification& notification) {
    if (!ended_ && notifyHandler_) {
        notifyHandler_(notification);
    }
}

void TemplateDialog::endDialog(std::intptr_t result) {
    // Set before done(), because hiding the dialog can take the focus from an edit, whose command
    // must no longer reach the handler.
    ended_ = true;
    // Keeps the full result, as done() takes an int and may lose the upper bits.
    endResult_ = result;
    done(static_cast<int>(result));
}

int TemplateDialog::defaultCommand() const {
    // The first control with the style wins.
    for (const ControlTemplate& control : template_->controls) {
        if (Has(control, kDefaultButton)) {
            return control.number;
        }
    }
    return kCommandOk;
}

void TemplateDialog::keyPressEvent(QKeyEvent* event) {
    // The keypad's Enter key carries KeypadModifier, so that bit is masked out to let it count as
    // a plain key.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && event->key() == Qt::Key_Escape) {
        sendCommand(kCommandCancel, kButtonClicked);
        return;
    }
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // A focused push button takes precedence over the default one. click() does nothing on a
        // disabled button, and the key is used up all the same.
        if (auto* button = dynamic_cast<QPushButton*>(focusWidget())) {
            button->click();
            return;
        }
        const QWidget* target = Control(this, defaultCommand());
        // A disabled default control blocks the command, but a missing one does not: with no
        // default button and no control 1, command 1 is still sent.
        if (target == nullptr || target->isEnabled()) {
            sendCommand(defaultCommand(), kButtonClicked);
        }
        return;
    }
    QDialog::keyPressEvent(event);
}

void TemplateDialog::closeEvent(QCloseEvent* event) {
    if (ended_) {
        QDialog::closeEvent(event);
        return;
    }
    // Keeps the window open; the command handler decides whether to call endDialog.
    event->ignore();
    sendCommand(kCommandCancel, kButtonClicked);
}

void TemplateDialog::reject() {
    // The base version is deliberately not called, because it would close the dialog before the
    // handler had decided.
    if (!ended_) {
        sendCommand(kCommandCancel, kButtonClicked);
    }
}

// The caller owns the dialog, which is returned without being shown, and the dialog owns its
// widgets as their parent.
std::unique_ptr<TemplateDialog> BuildDialog(const DialogTemplate& dialogTemplate, QWidget* owner) {
    auto dialog = std::make_unique<TemplateDialog>(dialogTemplate, owner);
    const DialogBaseUnits units = dialog->baseUnits();
    const QRect frame = DialogUnitsToPixels(
        QRect(dialogTemplate.x, dialogTemplate.y, dialogTemplate.width, dialogTemplate.height),
        units);
    dialog->setFixedSize(frame.size());
    // The template's position counts from the top left of the owner's client area, or of the
    // screen without an owner. An owner at (300, 200) and an offset of (20, 30) give (320, 230).
    const QPoint origin = owner != nullptr ? owner->mapToGlobal(QPoint(0, 0))
                                           : dialog->screen()->geometry().topLeft();
    dialog->move(origin + frame.topLeft());

    std::vector<QWidget*> widgets;
    std::vector<QWidget*> groupBoxes;
    QButtonGroup* radioGroup = nullptr;
    for (const ControlTemplate& control : dialogTemplate.controls) {
        QWidget* widget = MakeWidget(control, dialog.get());
        widget->setProperty(kNumberProperty, control.number);
        widget->setProperty(kStylesProperty, control.styles);
        // A control with a negative number gets no object name, but Control can still find it by
        // the property.
        if (control.number >= 0) {
            widget->setObjectName(QStringLiteral("control%1").arg(control.number));
        }
        QRect place =
            DialogUnitsToPixels(QRect(control.x, control.y, control.width, control.height), units);
        if (auto* listBox = dynamic_cast<DialogListBox*>(widget)) {
            place.setHeight(listBox->wholeLinesHeight(place.height()));
        }
        widget->setGeometry(place);
        if (TakesFocus(control.kind)) {
            // Without kTabStop the control is left out of the Tab order but still takes the focus
            // on a click.
            widget->setFocusPolicy(Has(control, kTabStop) ? Qt::StrongFocus : Qt::ClickFocus);
        }
        // A control of any kind with kGroup starts a new group, and later radio buttons join it.
        // Radio A with kGroup, radio B, a check box with kGroup and radio C give the groups {A, B}
        // and {C}. QButtonGroup is exclusive by default, which replaces the auto-exclusion
        // switched off in MakeWidget.
        if (radioGroup == nullptr || Has(control, kGroup)) {
            radioGroup = new QButtonGroup(dialog.get());
        }
        if (auto* radio = dynamic_cast<QRadioButton*>(widget)) {
            radioGroup->addButton(radio);
        }
        if (control.kind == ControlKind::GroupBox) {
            groupBoxes.push_back(widget);
        }
        ConnectControl(dialog.get(), control, widget);
        widgets.push_back(widget);
    }
    // Frames lie under the controls they surround, whatever their place in the order.
    for (QWidget* box : groupBoxes) {
        box->lower();
    }
    // Needs the complete list, because a mnemonic's target comes later in the template than its
    // label.
    SetMnemonicTargets(dialogTemplate, widgets);
    // The list of widgets is moved away here, so any step that reads it has to come before this.
    new DialogGroupKeys(dialogTemplate, std::move(widgets), dialog.get());
    return dialog;
}

QWidget* Control(const QDialog* dialog, int number) {
    if (dialog == nullptr) {
        return nullptr;
    }
    // Searches direct children and returns the first match, so a number shared by several controls
    // does not identify one of them.
    for (QObject* child : dialog->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        const QVariant value = child->property(kNumberProperty);
        // Children such as the button groups lack the property. Without the isValid test their
        // empty value would convert to 0 and match control number 0.
        if (widget != nullptr && value.isValid() && value.toInt() == number) {
            return widget;
        }
    }
    return nullptr;
}

// Gives 0 for null and for a widget without the property, which cannot be told apart from a
// control numbered 0.
int ControlNumber(const QWidget* control) {
    const QVariant value = control != nullptr ? control->property(kNumberProperty) : QVariant();
    return value.isValid() ? value.toInt() : 0;
}

std::uint32_t ControlStyles(const QWidget* control) {
    const QVariant value = control != nullptr ? control->property(kStylesProperty) : QVariant();
    return value.isValid() ? value.toUInt() : 0;
}
