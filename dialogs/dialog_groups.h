// The arrow keys of a template dialog: they move the focus among the controls of one group
// (a kGroup control up to the next), as the dialogs of the desktop move it.
#pragma once

#include <QObject>
#include <vector>

#include "resources/dialog_template.h"

class QWidget;

// Watches the buttons of a built dialog (widgets in template order): Up and Left go to the
// previous enabled, visible control of the button's group that takes the focus, Down and
// Right to the next, both wrapping around; an automatic radio button reached this way is
// clicked. Owned by its parent, the dialog; the template must outlive it.
class DialogGroupKeys : public QObject {
  public:
    DialogGroupKeys(const DialogTemplate& dialogTemplate, std::vector<QWidget*> widgets,
                    QObject* parent);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The index of the control that an arrow moves to from the control at index; index
    // itself when the group has no other.
    std::size_t neighbour(std::size_t index, bool forward) const;

    const DialogTemplate* template_;
    std::vector<QWidget*> widgets_;
};
