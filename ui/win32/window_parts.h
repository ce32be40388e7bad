// What the main window's files share (window_binding.cc, window_keyboard.cc, window_shell.cc);
// for them only. Window's thread.
#pragma once

#include "ui/model/control_table.h"
#include "ui/window_layout.h"

namespace tarnbeck::win32ui {

// A control's rectangle (its HWND) in its window's client area.
ui::Rect RectInWindow(void* control);
// Whether a control of `kind` takes the keyboard focus: a Tab stop, an arrow key's neighbour.
bool TakesFocus(model::ControlKind kind);

}  // namespace tarnbeck::win32ui
