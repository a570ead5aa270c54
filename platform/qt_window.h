// The one place where the desktop's opaque window handle meets Qt, for the program and the
// utility library alike: an HWND is the QWidget* itself, and 0 stands for "no window".
#pragma once

#include <QWidget>

#include "qlm32.h"

// The widget behind a window handle; nullptr for 0. Valid as long as the widget lives.
inline QWidget* WidgetFromWindow(HWND window) noexcept {
    return reinterpret_cast<QWidget*>(window);
}

// The window handle of a widget; 0 for nullptr. Valid as long as the widget lives.
inline HWND WindowFromWidget(QWidget* widget) noexcept {
    return reinterpret_cast<HWND>(widget);
}
