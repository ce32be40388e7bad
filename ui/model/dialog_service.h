// The modal side of the window: message boxes and the two dialogs.
//
// The window's code asks this service, which the window binding or a test implements. Every call
// waits until the user has answered, so a caller on a worker thread waits for the window's
// thread; the window's thread in turn never waits on a worker, so such a worker is always
// answered.
#pragma once

#include <optional>
#include <string>

namespace tarnbeck::model {

enum class MessageKind {
  kOwnedOk,  // OK button, owned by the main window (disabled meanwhile), brought to the foreground
  kPlainOk,  // OK button, no owner window
  kYesNo,    // a question with Yes and No, no owner window
};

class DialogService {
 public:
  virtual ~DialogService() = default;

  // Shows a message box titled `title`; CR characters in `text` are line breaks. Returns true
  // only when a kYesNo question was answered Yes. Any thread.
  virtual bool ShowMessage(MessageKind kind, const std::string& title, const std::string& text) = 0;
  // Runs the file-open dialog (several existing files may be chosen) starting in
  // `initial_folder`. The result is one full path, or the folder (without a trailing separator
  // unless it is the root) followed by a CR and a name for each chosen file; nullopt when the
  // user cancelled. Window's thread.
  virtual std::optional<std::string> RunFileDialog(const std::string& initial_folder) = 0;
  // Runs the folder dialog; the chosen folder's full path, nullopt when cancelled. Window's
  // thread.
  virtual std::optional<std::string> RunFolderDialog() = 0;
};

}  // namespace tarnbeck::model
