// For the widget tests: a double-click as a user makes it. Header only, for the tests that
// link Qt Test.
#pragma once

#include <QPoint>
#include <QTest>
#include <QWidget>

namespace daybrook::testing {

// A click, then the second press read as a double-click, at where in widget.
inline void DoubleClick(QWidget* widget, QPoint where) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, where);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, where);
}

}  // namespace daybrook::testing
