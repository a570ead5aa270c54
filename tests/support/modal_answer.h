// For the window and dialog tests: acting on the next modal widget as soon as it is shown,
// from inside its own event loop, so that a real exec() runs; and watching that none shows.
// Header only, for the tests that link Qt.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <utility>

namespace daybrook::testing {

// Calls act once with the first visible modal widget in front other than previous (polling
// every few ms on the event loop). act must end that modal widget, or the caller's exec()
// never returns; the test's timeout catches a modal that never shows.
inline void AnswerNextModal(std::function<void(QWidget*)> act, QWidget* previous = nullptr) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, previous, act = std::move(act)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal == previous || !modal->isVisible()) {
            return;
        }
        timer->stop();
        timer->deleteLater();
        act(modal);
    });
    timer->start();
}

// Records whether any modal widget showed while it lived, and closes it, for calls that
// must show none.
class ModalWatch {
  public:
    ModalWatch() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) {
                shown_ = true;
                modal->close();
            }
        });
        timer_.start(5);
    }
    bool shown() const { return shown_; }

  private:
    QTimer timer_;
    bool shown_ = false;
};

}  // namespace daybrook::testing
