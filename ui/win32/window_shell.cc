// The main window's parts the system's shell serves: tooltips of the model's hints (also over
// disabled controls), files dropped onto the window, and the end of the user's session.
#include <windows.h>
// After windows.h:
#include <commctrl.h>
#include <shellapi.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/win32/wide.h"
#include "ui/drop.h"
#include "ui/win32/window_binding.h"
#include "ui/win32/window_parts.h"

namespace tarnbeck::win32ui {
namespace {

constexpr int kToolTipWidth = 400;  // a longer hint wraps

}  // namespace

void MainWindow::AddTools() {
  HWND window = static_cast<HWND>(window_);
  HWND tips = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                              WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  tooltips_ = tips;
  SendMessageW(tips, TTM_SETMAXTIPWIDTH, 0, kToolTipWidth);
  hints_.assign(controls_.size(), std::string());
  for (std::size_t i = 0; i < controls_.size(); ++i) {
    // By its handle while it is enabled (it gets the mouse then); by its place in the window's
    // area while it is disabled (the window gets the mouse over it then).
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = window;
    tool.uId = reinterpret_cast<UINT_PTR>(controls_[i]);
    tool.lpszText = const_cast<wchar_t*>(L"");
    SendMessageW(tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    tool.uFlags = TTF_SUBCLASS;
    tool.uId = i;
    SendMessageW(tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  }
}

void MainWindow::PlaceTools() {
  for (std::size_t i = 0; i < controls_.size(); ++i) {
    const ui::Rect at = RectInWindow(static_cast<HWND>(controls_[i]));
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.hwnd = static_cast<HWND>(window_);
    tool.uId = i;
    tool.rect = {at.x, at.y, at.x + at.width, at.y + at.height};
    SendMessageW(static_cast<HWND>(tooltips_), TTM_NEWTOOLRECTW, 0,
                 reinterpret_cast<LPARAM>(&tool));
  }
}

void MainWindow::SetHint(std::size_t index, const std::string& hint) {
  if (hints_[index] == hint) return;
  hints_[index] = hint;
  const std::wstring text = platform::win32::Wide(hint);
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof(tool);
  tool.hwnd = static_cast<HWND>(window_);
  tool.lpszText = const_cast<wchar_t*>(text.c_str());
  for (const UINT_PTR id : {reinterpret_cast<UINT_PTR>(controls_[index]), UINT_PTR{index}}) {
    tool.uId = id;
    SendMessageW(static_cast<HWND>(tooltips_), TTM_UPDATETIPTEXTW, 0,
                 reinterpret_cast<LPARAM>(&tool));
  }
}

void MainWindow::TakeDropsFor(ui::UiContext& ui) {
  drops_for_ = &ui;
  DragAcceptFiles(static_cast<HWND>(window_), TRUE);
}

void MainWindow::Dropped(void* drop) {
  auto* files = static_cast<HDROP>(drop);
  std::vector<std::string> paths;
  const UINT count = DragQueryFileW(files, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    std::wstring path(DragQueryFileW(files, i, nullptr, 0) + 1, L'\0');
    path.resize(DragQueryFileW(files, i, path.data(), static_cast<UINT>(path.size())));
    paths.push_back(platform::win32::Utf8(path));
  }
  POINT at{};
  DragQueryPoint(files, &at);
  DragFinish(files);
  // The box under the drop's point, else the window.
  ui::DropTarget target = ui::DropTarget::kWindow;
  const std::pair<const char*, ui::DropTarget> boxes[] = {
      {"Ed_Source", ui::DropTarget::kSourceBox},
      {"Ed_Destination", ui::DropTarget::kDestinationBox},
      {"Ed_Sound", ui::DropTarget::kSoundBox}};
  for (const auto& [name, box] : boxes) {
    const ui::Rect r = RectInWindow(static_cast<HWND>(HandleOf(name)));
    if (at.x >= r.x && at.x < r.x + r.width && at.y >= r.y && at.y < r.y + r.height) target = box;
  }
  if (drops_for_ == nullptr || paths.empty()) return;
  // A refused drop changes nothing (the drop's cursor cannot say no beforehand).
  ui::TakeDrop(*drops_for_, ui::PlanDrop(drops_for_->app, target, paths));
}

void MainWindow::EndSession() {
  HWND window = static_cast<HWND>(window_);
  if (window == nullptr) return;
  if (!on_close_ || on_close_()) {
    DestroyWindow(window);
    return;
  }
  // Put off: the job is stopping, and its end asks for the close again. A job that does not end
  // is the close handler's to give up on (main's timer ends the program).
  while (window_ != nullptr) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT);
    MSG message{};
    while (window_ != nullptr && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(message.wParam));  // for the message loop
        return;
      }
      ServeMessage(&message);
    }
  }
}

}  // namespace tarnbeck::win32ui
