// The edit field of the template dialogs: a QLineEdit whose typing can be limited without
// cutting text that the program itself puts in, and which tells its dialog when it gains
// and loses the focus.
#pragma once

#include <QLineEdit>
#include <functional>

class DialogEdit : public QLineEdit {
  public:
    explicit DialogEdit(QWidget* parent);

    // Limits what the user can type or paste to count characters; 0 = no limit. Text set by
    // the program may be longer and stays as set.
    void setTypingLimit(int count) { typingLimit_ = count; }
    int typingLimit() const { return typingLimit_; }

    // Called with true when the field gains the focus and false when it loses it (not for
    // a popup menu of its own).
    void setFocusHandler(std::function<void(bool gained)> handler) {
        focusHandler_ = std::move(handler);
    }

  protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    // Cuts what the user just inserted so that the text keeps within the typing limit; kept
    // is the length of the text before that stayed (less a selection the insertion replaced).
    void enforceTypingLimit(const QString& before, qsizetype kept);

    int typingLimit_ = 0;
    std::function<void(bool)> focusHandler_;
};
