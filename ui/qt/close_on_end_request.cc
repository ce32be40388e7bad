/*
 * Watches the end-request descriptor with a socket notifier on the GUI thread's loop; each time it
 * turns readable, Answer collects the request and closes the window.
 */
#include "ui/qt/close_on_end_request.h"

#include <QSocketNotifier>

namespace tarnbeck::qt {

CloseOnEndRequest::CloseOnEndRequest(platform::EndRequests& requests, QWidget& window,
                                     QtDialogService& dialogs)
    : requests_(requests), window_(window), dialogs_(dialogs) {
  if (requests.ReadableWhenRequested() < 0) return;  // the signals end the program as before
  auto* notifier =
      new QSocketNotifier(requests.ReadableWhenRequested(), QSocketNotifier::Read, this);
  connect(notifier, &QSocketNotifier::activated, this, [this] { Answer(); });
}

void CloseOnEndRequest::Answer() {
  if (!requests_.Collect()) return;
  // Closing the boxes first matters: while any box is open, the window's closeEvent only remembers
  // the close instead of doing it.
  dialogs_.AnswerAllAtOnce();
  window_.close();
}

}  // namespace tarnbeck::qt
