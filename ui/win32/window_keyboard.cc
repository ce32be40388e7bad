// The main window's keyboard: Tab in reading order, the arrow keys to a neighbour, Enter and typing
// in the boxes, and the controls' own messages that serve them (MainWindow::OnControlMessage).
#include <windows.h>
// After windows.h:
#include <commctrl.h>

#include <optional>

#include "ui/win32/window_binding.h"
#include "ui/win32/window_parts.h"

namespace tarnbeck::win32ui {
namespace {

std::optional<ui::ArrowKey> ArrowOf(WPARAM key) {
  if (GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0) return std::nullopt;
  switch (key) {
    case VK_LEFT:
      return ui::ArrowKey::kLeft;
    case VK_RIGHT:
      return ui::ArrowKey::kRight;
    case VK_UP:
      return ui::ArrowKey::kUp;
    case VK_DOWN:
      return ui::ArrowKey::kDown;
    default:
      return std::nullopt;
  }
}

// Whether a control of `kind` uses `arrow` itself: an edit box moves its cursor left and right,
// the drop-down list changes its entry up and down. Buttons and check boxes use none.
bool UsesArrow(model::ControlKind kind, ui::ArrowKey arrow) {
  const bool horizontal = arrow == ui::ArrowKey::kLeft || arrow == ui::ArrowKey::kRight;
  if (kind == model::ControlKind::kEditBox) return horizontal;
  if (kind == model::ControlKind::kDropDownList) return !horizontal;
  return false;
}

}  // namespace

bool TakesFocus(model::ControlKind kind) {
  using K = model::ControlKind;
  return kind == K::kEditBox || kind == K::kPushButton || kind == K::kCheckBox ||
         kind == K::kDropDownList;
}

void MainWindow::SetTabOrder() {
  const auto table = model::ControlTable();
  std::vector<std::size_t> takers;
  std::vector<ui::Rect> places;
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (!TakesFocus(table[i].kind)) continue;
    takers.push_back(i);
    places.push_back(RectInWindow(static_cast<HWND>(controls_[i])));
  }
  // Dialog keys go through the controls in their stacking order: the takers on top, in reading
  // order, the containers stay at the bottom.
  HWND after = HWND_TOP;
  for (const std::size_t i : ui::ReadingOrder(places)) {
    HWND control = static_cast<HWND>(controls_[takers[i]]);
    SetWindowPos(control, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    after = control;
  }
}

void MainWindow::FocusControl(void* control) {
  focus_control_ = control;
  if (IsWindowVisible(static_cast<HWND>(window_)) != FALSE) SetFocus(static_cast<HWND>(control));
}

void MainWindow::MoveFocus(std::size_t from, ui::ArrowKey arrow) {
  const auto table = model::ControlTable();
  std::vector<std::size_t> takers;
  std::vector<ui::Rect> places;
  for (std::size_t i = 0; i < table.size(); ++i) {
    HWND control = static_cast<HWND>(controls_[i]);
    if (i == from || !TakesFocus(table[i].kind) || IsWindowEnabled(control) == FALSE ||
        IsWindowVisible(control) == FALSE) {
      continue;
    }
    takers.push_back(i);
    places.push_back(RectInWindow(control));
  }
  const ui::Rect at = RectInWindow(static_cast<HWND>(controls_[from]));
  if (const auto next = ui::NeighbourInDirection(places, at, arrow)) {
    FocusControl(controls_[takers[*next]]);
  }
}

std::optional<std::intptr_t> MainWindow::OnControlMessage(std::size_t index, unsigned message,
                                                          std::uintptr_t wparam,
                                                          std::intptr_t lparam) {
  HWND control = static_cast<HWND>(controls_[index]);
  const model::ControlKind kind = model::ControlTable()[index].kind;
  const bool edit = kind == model::ControlKind::kEditBox;
  switch (message) {
    case WM_GETDLGCODE: {
      // The arrows come to the control, which moves the focus with those it does not use; an edit
      // box takes Enter as well.
      LRESULT code = DefSubclassProc(control, message, wparam, lparam) | DLGC_WANTARROWS;
      const auto* key = reinterpret_cast<const MSG*>(lparam);
      if (edit && key != nullptr && key->message == WM_KEYDOWN && key->wParam == VK_RETURN) {
        code |= DLGC_WANTMESSAGE;
      }
      return code;
    }
    case WM_KEYDOWN: {
      const std::optional<ui::ArrowKey> arrow = ArrowOf(wparam);
      if (arrow && !UsesArrow(kind, *arrow)) {
        MoveFocus(index, *arrow);
        return 0;
      }
      if (edit && wparam == VK_RETURN) {
        static_cast<model::EditBox&>(*form_.Controls()[index]).Enter();
        return 0;
      }
      return std::nullopt;
    }
    case WM_CHAR:
      if (!edit) return std::nullopt;
      if (wparam == L'\r') return 0;  // Enter was taken on its key: no beep for it
      if (wparam >= L' ' && wparam != 0x7F) {
        // A typed character: the change it makes (EN_CHANGE, sent while the box takes it) is
        // typing, not a paste or a text set by the program.
        typing_into_ = index;
        const LRESULT result = DefSubclassProc(control, message, wparam, lparam);
        typing_into_ = ~std::size_t{0};
        return result;
      }
      return std::nullopt;
    case WM_SETFOCUS:
      focus_control_ = control;
      return std::nullopt;
    case WM_SETCURSOR:
      if (!model::ControlTable()[index].hand_cursor) return std::nullopt;
      SetCursor(LoadCursorW(nullptr, IDC_HAND));
      return TRUE;
    case WM_MOUSEMOVE:
      if (kind != model::ControlKind::kLabel) return std::nullopt;
      if (!mouse_tracked_) {
        TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, control, 0};
        mouse_tracked_ = TrackMouseEvent(&track) != FALSE;
      }
      static_cast<model::Label&>(*form_.Controls()[index]).MouseMove();
      return std::nullopt;
    case WM_MOUSELEAVE:
      if (kind != model::ControlKind::kLabel) return std::nullopt;
      mouse_tracked_ = false;
      static_cast<model::Label&>(*form_.Controls()[index]).MouseLeave();
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

}  // namespace tarnbeck::win32ui
