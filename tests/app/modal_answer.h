// For the window tests: acts on the next modal widget as soon as it is shown, from inside
// the modal widget's own event loop, so that a real exec() runs.
#pragma once

#include <QApplication>
#include <QTimer>
#include <functional>
#include <utility>

namespace daybrook::testing {

// Calls act once with the first modal widget that is in front (polling every few ms on the
// event loop). act must end that modal widget, or the caller's exec() never returns.
inline void AnswerNextModal(std::function<void(QWidget*)> act, QWidget* previous = nullptr) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, previous, act = std::move(act)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal == previous) {
            return;
        }
        timer->stop();
        timer->deleteLater();
        act(modal);
    });
    timer->start();
}

}  // namespace daybrook::testing
