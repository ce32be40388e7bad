// The window's modal side on the Win32 API: message boxes (MessageBoxW) titled with the window's
// caption, the file-open dialog (GetOpenFileNameW, several files) and the folder dialog
// (IFileOpenDialog picking folders). System DLLs only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ui/model/dialog_service.h"

namespace tarnbeck::win32ui {

// The model's form of a file dialog's answer (see model::DialogService::RunFileDialog) from what
// GetOpenFileNameW leaves in its buffer with several files allowed: either one full path, or the
// folder followed by one name per file, each ended by a NUL, the list ended by an empty string.
std::string FileDialogAnswer(std::wstring_view buffer);

class Win32DialogService final : public model::DialogService {
 public:
  // The window that owns kOwnedOk boxes and the dialogs (an HWND); null until the window exists.
  void SetOwner(void* window) { owner_ = window; }

  // Any thread: the box runs on the calling thread (the owner is disabled meanwhile).
  bool ShowMessage(model::MessageKind kind, const std::string& title,
                   const std::string& text) override;
  // The window's thread (a thread with a message loop): each dialog runs its own loop until the
  // user answers. The folder dialog initialises COM on the thread for its time if nobody has.
  std::optional<std::string> RunFileDialog(const std::string& initial_folder) override;
  std::optional<std::string> RunFolderDialog() override;

 private:
  void* owner_ = nullptr;
};

}  // namespace tarnbeck::win32ui
