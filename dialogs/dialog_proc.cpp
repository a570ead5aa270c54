// Running template dialogs with dialog procedures: building, initialising, the modal loop,
// and turning the dialog's commands and notifications into procedure calls.
#include "dialogs/dialog_proc.h"

#include <QAbstractScrollArea>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>

#include "dialogs/dialog_builder.h"
#include "qt_window.h"

namespace win {
namespace {

// The cast gives nullptr for a null handle or a widget of another class, so callers test the
// result before they use it.
TemplateDialog* DialogOf(HWND window) {
    return dynamic_cast<TemplateDialog*>(WidgetFromWindow(window));
}

// The first control that the Tab key stops at, in resource order; nullptr when none.
QWidget* FirstTabStop(const TemplateDialog& dialog) {
    // Runs before the procedure sees WM_INITDIALOG, so a control is judged by its enabled state as
    // built, not as the initialisation leaves it.
    for (const ControlTemplate& control : dialog.dialogTemplate().controls) {
        QWidget* widget = Control(&dialog, control.number);
        if ((control.styles & kTabStop) != 0 && widget != nullptr && widget->isEnabled()) {
            return widget;
        }
    }
    return nullptr;
}

// Builds the dialog, routes its events to proc and runs the initialisation.
std::unique_ptr<TemplateDialog> MakeDialog(const char* templateName, HWND owner, DLGPROC proc,
                                           LPARAM initParam) {
    const DialogTemplate* dialogTemplate =
        templateName != nullptr ? FindDialogTemplate(templateName) : nullptr;
    if (dialogTemplate == nullptr || proc == nullptr) {
        return nullptr;
    }
    std::unique_ptr<TemplateDialog> dialog = BuildDialog(*dialogTemplate, WidgetFromWindow(owner));
    const HWND handle = WindowFromWidget(dialog.get());
    TemplateDialog* raw = dialog.get();
    // Both handlers are in place before WM_INITDIALOG is sent, so controls that the procedure
    // changes while initialising can already report to it. They capture the plain pointer because
    // the unique_ptr is moved to the caller while the dialog object stays where it is.
    dialog->setCommandHandler([proc, handle, raw](int number, int code) {
        // Number 5 with EN_CHANGE (0x0300) packs to 0x03000005.
        proc(handle, WM_COMMAND, MAKEWPARAM(number, code),
             reinterpret_cast<LPARAM>(WindowFromWidget(Control(raw, number))));
    });
    dialog->setNotifyHandler([proc, handle, raw](const ControlNotification& notification) {
        NMLISTVIEW detail{};
        detail.hdr.hwndFrom = WindowFromWidget(Control(raw, notification.number));
        detail.hdr.idFrom = static_cast<std::uintptr_t>(notification.number);
        detail.hdr.code = notification.code;
        detail.iItem = notification.item;
        detail.iSubItem = notification.column;
        // The code travels in hdr.code, since a negative one would not survive the 16-bit packing:
        // NM_DBLCLK (-3) would come back from HIWORD as 65533.
        proc(handle, WM_NOTIFY, static_cast<WPARAM>(notification.number),
             reinterpret_cast<LPARAM>(&detail));
    });
    QWidget* first = FirstTabStop(*dialog);
    const INT_PTR wantsDefaultFocus =
        proc(handle, WM_INITDIALOG, reinterpret_cast<WPARAM>(WindowFromWidget(first)), initParam);
    if (wantsDefaultFocus != 0 && first != nullptr && !dialog->ended()) {
        // As if the user tabbed there: an edit field's text comes selected.
        first->setFocus(Qt::TabFocusReason);
    }
    return dialog;
}

}  // namespace

INT_PTR DialogBoxParam(HINSTANCE, const char* templateName, HWND owner, DLGPROC proc,
                       LPARAM initParam) {
    // This function keeps ownership, so the dialog is destroyed on return and its handle must not
    // be used afterwards.
    std::unique_ptr<TemplateDialog> dialog = MakeDialog(templateName, owner, proc, initParam);
    if (!dialog) {
        return -1;
    }
    if (!dialog->ended()) {
        // Blocks input to the program's other windows, not just the owner; Qt needs the modality
        // set before the dialog is shown.
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->exec();
    }
    return dialog->ended() ? dialog->endResult() : 0;
}

HWND CreateDialogParam(HINSTANCE, const char* templateName, HWND owner, DLGPROC proc,
                       LPARAM initParam) {
    std::unique_ptr<TemplateDialog> dialog = MakeDialog(templateName, owner, proc, initParam);
    if (!dialog) {
        return nullptr;
    }
    if (!dialog->ended()) {
        dialog->show();
    }
    // Ownership passes to the caller even when the dialog ended while initialising, so its result
    // can still be read.
    return WindowFromWidget(dialog.release());
}

void DestroyWindow(HWND dialog) {
    // Deletes at once; for a handle that is no template dialog this deletes nullptr, which does
    // nothing.
    delete DialogOf(dialog);
}

bool EndDialog(HWND dialog, INT_PTR result) {
    TemplateDialog* target = DialogOf(dialog);
    if (target == nullptr) {
        return false;
    }
    target->endDialog(result);
    return true;
}

bool IsDialogEnded(HWND dialog) {
    const TemplateDialog* target = DialogOf(dialog);
    return target != nullptr && target->ended();
}

INT_PTR DialogResult(HWND dialog) {
    const TemplateDialog* target = DialogOf(dialog);
    // 0 can also be a real result, so ask IsDialogEnded first to tell them apart.
    return target != nullptr ? target->endResult() : 0;
}

bool PostMessage(HWND window, unsigned message, WPARAM wParam, LPARAM) {
    QWidget* widget = WidgetFromWindow(window);
    if (auto* dialog = dynamic_cast<TemplateDialog*>(widget); dialog && message == WM_COMMAND) {
        QPointer<TemplateDialog> alive(dialog);
        // A zero timer fires once control is back in the event loop. With the dialog as its
        // context, destroying the dialog first cancels the call. wParam is captured by value;
        // lParam is dropped.
        QTimer::singleShot(0, dialog, [alive, wParam] {
            if (alive) {
                alive->sendCommand(LOWORD(wParam), HIWORD(wParam));
            }
        });
        return true;
    }
    auto* list = dynamic_cast<QAbstractScrollArea*>(widget);
    if (list != nullptr && message == WM_VSCROLL && wParam == SB_LINEDOWN) {
        QPointer<QAbstractScrollArea> alive(list);
        QTimer::singleShot(0, list, [alive] {
            if (alive) {
                // The scroll bar keeps its value within its range, so at the bottom this changes
                // nothing.
                alive->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            }
        });
        return true;
    }
    return false;
}

}  // namespace win
