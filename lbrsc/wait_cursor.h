// The wait cursor shown while a picker reads the database; the previous cursor comes back
// when the guard goes, on every way out.
#pragma once

#include <QApplication>
#include <QCursor>

class WaitCursor {
  public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};
