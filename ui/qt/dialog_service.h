// The dialog service of the window: Qt message boxes and file dialogs.
//
// Lives on the GUI thread. ShowMessage may be called from any thread: from a worker it runs the
// message box on the GUI thread while the worker waits. That cannot deadlock, as the GUI thread
// never waits for a worker; a running job must have ended before the service or its owner window
// is destroyed. The dialogs run on the GUI thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <string>
#include <vector>

#include "ui/model/dialog_service.h"

namespace tarnbeck::qt {

// The file dialog's result in the model's form (see model::DialogService::RunFileDialog) for the
// chosen `paths` (full paths, at least one): the one path, or the folder of the first (without a
// trailing '/' unless it is the root) followed by a CR and the name of each file.
std::string FileDialogResult(const std::vector<std::string>& paths);

class QtDialogService final : public QObject, public model::DialogService {
  Q_OBJECT

 public:
  QtDialogService() = default;

  // The main window, which owns the kOwnedOk message boxes and the dialogs. GUI thread.
  void SetOwner(QWidget* owner) { owner_ = owner; }

  bool ShowMessage(model::MessageKind kind, const std::string& title,
                   const std::string& text) override;
  std::optional<std::string> RunFileDialog(const std::string& initial_folder) override;
  std::optional<std::string> RunFolderDialog() override;

  // True while a message box or dialog of this service is open. GUI thread.
  bool DialogOpen() const { return open_dialogs_ > 0; }

  // From now on every message box and dialog is answered at once as its Escape key answers it
  // (OK, No, cancel) without being shown, and those open now are closed that way. For the end of
  // the program, when nobody is there to answer. GUI thread.
  void AnswerAllAtOnce();

 signals:
  // A box or dialog has closed and none is open any more. Emitted on the GUI thread before the
  // code that opened the box goes on: connect with Qt::QueuedConnection to act after that.
  void Settled();

 private:
  class OpenDialog;
  void SignalIfSettled();

  bool ShowMessageHere(model::MessageKind kind, const std::string& title, const std::string& text);

  QPointer<QWidget> owner_;      // GUI thread only
  int open_dialogs_ = 0;         // GUI thread only
  bool answer_at_once_ = false;  // GUI thread only
};

}  // namespace tarnbeck::qt
