// Arrow keys within the groups of a template dialog.
#include "dialogs/dialog_groups.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QRadioButton>
#include <QWidget>

// The position of a widget in widgets_ is also the position of its control in the template, so
// both must keep the same length and order. The filter goes on buttons alone; edit fields and
// lists keep their own use of the arrows.
DialogGroupKeys::DialogGroupKeys(const DialogTemplate& dialogTemplate,
                                 std::vector<QWidget*> widgets, QObject* parent)
    : QObject(parent), template_(&dialogTemplate), widgets_(std::move(widgets)) {
    for (QWidget* widget : widgets_) {
        if (qobject_cast<QAbstractButton*>(widget) != nullptr) {
            widget->installEventFilter(this);
        }
    }
}

bool DialogGroupKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    // Arrows of the numeric pad carry KeypadModifier and still count; with Shift, Ctrl or Alt held
    // the key goes on to the button.
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        return false;
    }
    const bool forward = key->key() == Qt::Key_Down || key->key() == Qt::Key_Right;
    if (!forward && key->key() != Qt::Key_Up && key->key() != Qt::Key_Left) {
        return false;
    }
    for (std::size_t i = 0; i < widgets_.size(); ++i) {
        if (widgets_[i] != watched) {
            continue;
        }
        const std::size_t target = neighbour(i, forward);
        // The key is swallowed even with nowhere to go, otherwise QAbstractButton would move the
        // focus by its own arrow rules.
        if (target == i) {
            return true;
        }
        widgets_[target]->setFocus(Qt::TabFocusReason);
        const ControlTemplate& control = template_->controls[target];
        // click() rather than setChecked() emits clicked, as a press of the mouse does. A radio
        // button without kAuto gets only the focus.
        if (control.kind == ControlKind::RadioButton && (control.styles & kAuto) != 0) {
            static_cast<QRadioButton*>(widgets_[target])->click();
        }
        return true;
    }
    return false;
}

std::size_t DialogGroupKeys::neighbour(std::size_t index, bool forward) const {
    const auto& controls = template_->controls;
    std::size_t first = index;
    while (first > 0 && (controls[first].styles & kGroup) == 0) {
        --first;
    }
    // The search starts after index, so a kGroup control does not end the group it opens itself.
    std::size_t end = index + 1;
    while (end < controls.size() && (controls[end].styles & kGroup) == 0) {
        ++end;
    }
    const std::size_t size = end - first;
    for (std::size_t step = 1; step < size; ++step) {
        // Going back adds size - step, which keeps the unsigned arithmetic from going below zero.
        // In a group at 3 to 6, Up from 3 gives offset 3 and candidate 3 + (0 + 3) % 4 = 6; Down
        // from 6 gives 3 + (3 + 1) % 4 = 3.
        const std::size_t offset = forward ? step : size - step;
        const std::size_t candidate = first + (index - first + offset) % size;
        const QWidget* widget = widgets_[candidate];
        if (TakesFocus(controls[candidate].kind) && widget->isEnabled() && widget->isVisible()) {
            return candidate;
        }
    }
    return index;
}
