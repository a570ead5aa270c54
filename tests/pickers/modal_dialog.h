// Test support: acting on a modal dialog that a picker runs with its own exec().
#pragma once

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

namespace pickers_test {

// Calls act with the modal dialog once it is shown. The check runs every few milliseconds
// until it happens; the test's timeout catches a dialog that never shows.
inline void WhenModalShows(std::function<void(QWidget* dialog)> act) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act = std::move(act)] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog != nullptr && dialog->isVisible()) {
            timer->stop();
            timer->deleteLater();
            act(dialog);
        }
    });
    timer->start();
}

// A double-click as a user makes it: a click, then the second press read as a double-click.
inline void DoubleClick(QWidget* widget, QPoint where) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, where);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, where);
}

// Records whether any modal dialog showed and closes it, for calls that must show none.
class ModalWatch {
  public:
    ModalWatch() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (QWidget* dialog = QApplication::activeModalWidget();
                dialog && dialog->isVisible()) {
                shown_ = true;
                dialog->close();
            }
        });
        timer_.start(5);
    }
    bool shown() const { return shown_; }

  private:
    QTimer timer_;
    bool shown_ = false;
};

}  // namespace pickers_test
