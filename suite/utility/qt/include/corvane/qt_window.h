// The one place where the suite's opaque window handle meets Qt: an HWND is the QWidget*
// itself, so turning one into the other is a cast, and 0 stands for "no window".
#pragma once

#include <QWidget>

#include "qlm32.h"

namespace corvane {

// The widget behind a window handle; nullptr for 0. Valid as long as the widget lives.
inline QWidget* WidgetFromWindow(HWND window) noexcept {
    return reinterpret_cast<QWidget*>(window);
}

// The window handle of a widget; 0 for nullptr. Valid as long as the widget lives.
inline HWND WindowFromWidget(QWidget* widget) noexcept {
    return reinterpret_cast<HWND>(widget);
}

}  // namespace corvane
