#include "ui/win32/dialog_service.h"

#include <windows.h>

#include "platform/win32/wide.h"

namespace tarnbeck::win32ui {

bool Win32DialogService::ShowMessage(model::MessageKind kind, const std::string& title,
                                     const std::string& text) {
  std::string lines;
  for (const char c : text) {
    if (c == '\r') {
      lines += "\r\n";
    } else if (c != '\n') {
      lines += c;
    }
  }
  const std::wstring wide_text = platform::win32::Wide(lines);
  const std::wstring wide_title = platform::win32::Wide(title);
  switch (kind) {
    case model::MessageKind::kOwnedOk:
      MessageBoxW(static_cast<HWND>(owner_), wide_text.c_str(), wide_title.c_str(),
                  MB_OK | MB_SETFOREGROUND);
      return false;
    case model::MessageKind::kPlainOk:
      MessageBoxW(nullptr, wide_text.c_str(), wide_title.c_str(), MB_OK);
      return false;
    case model::MessageKind::kYesNo:
      return MessageBoxW(nullptr, wide_text.c_str(), wide_title.c_str(), MB_YESNO) == IDYES;
  }
  return false;
}

std::optional<std::string> Win32DialogService::RunFileDialog(const std::string&) {
  return std::nullopt;
}

std::optional<std::string> Win32DialogService::RunFolderDialog() { return std::nullopt; }

}  // namespace tarnbeck::win32ui
