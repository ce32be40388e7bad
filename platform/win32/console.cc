#include "platform/console.h"

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tarnbeck::platform {
namespace {

// Requests that came from the console (Ctrl+C, Ctrl+Break, the console window closed, the
// session ending); the system calls the handler on a thread of its own.
std::mutex requests_mu;
std::condition_variable requests_cv;
int pending_requests = 0;  // guarded by requests_mu

BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: {
      {
        std::lock_guard lock(requests_mu);
        ++pending_requests;
      }
      requests_cv.notify_all();
      return TRUE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

bool StandardErrorIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

InterruptRequests::InterruptRequests() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

InterruptRequests::~InterruptRequests() {
  SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
  std::lock_guard lock(requests_mu);
  pending_requests = 0;
}

bool InterruptRequests::WaitFor(std::int64_t timeout_ms) {
  std::unique_lock lock(requests_mu);
  if (!requests_cv.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                            [] { return pending_requests > 0; })) {
    return false;
  }
  --pending_requests;
  return true;
}

}  // namespace tarnbeck::platform
