// The window's answer to a request from outside to end the program (platform/end_requests.h):
// the session ending, the terminal going away, Ctrl+C.
#pragma once

#include <QObject>
#include <QWidget>

#include "platform/end_requests.h"
#include "ui/qt/dialog_service.h"

namespace tarnbeck::qt {

// Watches `requests` on the GUI thread's event loop. A request closes `window` as its close box
// does (a running job is stopped first and the close comes once it has ended; the close saves
// the settings, and the unfinished job with them when asked), after `dialogs` has been told that
// nobody answers any more (QtDialogService::AnswerAllAtOnce), so that no box holds the close.
class CloseOnEndRequest final : public QObject {
 public:
  // All three must outlive it. GUI thread.
  CloseOnEndRequest(platform::EndRequests& requests, QWidget& window, QtDialogService& dialogs);

 private:
  void Answer();

  platform::EndRequests& requests_;
  QWidget& window_;
  QtDialogService& dialogs_;
};

}  // namespace tarnbeck::qt
