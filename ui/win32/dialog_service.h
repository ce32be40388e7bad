// The window's message boxes on the Win32 API (MessageBoxW), titled with the window's caption.
// The file and folder dialogs are not bound yet: they answer as if cancelled.
#pragma once

#include <optional>
#include <string>

#include "ui/model/dialog_service.h"

namespace tarnbeck::win32ui {

class Win32DialogService final : public model::DialogService {
 public:
  // The window that owns kOwnedOk boxes (an HWND); null until the window exists.
  void SetOwner(void* window) { owner_ = window; }

  // Any thread: the box runs on the calling thread (the owner is disabled meanwhile).
  bool ShowMessage(model::MessageKind kind, const std::string& title,
                   const std::string& text) override;
  std::optional<std::string> RunFileDialog(const std::string& initial_folder) override;
  std::optional<std::string> RunFolderDialog() override;

 private:
  void* owner_ = nullptr;
};

}  // namespace tarnbeck::win32ui
