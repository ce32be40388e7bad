#include "platform/end_requests.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstddef>

namespace tarnbeck::platform {
namespace {

constexpr std::array<int, 3> kEndSignals = {SIGTERM, SIGHUP, SIGINT};

// The pipe's end that the handler writes a byte to (one EndRequests at a time); -1 for none.
std::atomic<int> request_fd{-1};
static_assert(std::atomic<int>::is_always_lock_free,
              "the handler may only touch lock-free atomics");

// Each signal's action from before the EndRequests, and whether it was replaced.
std::array<struct sigaction, kEndSignals.size()> former_actions{};
std::array<bool, kEndSignals.size()> replaced{};

// Async-signal-safe: one write(2), errno kept for the code the signal interrupted.
void OnEndSignal(int) {
  const int saved_errno = errno;
  const char request = 1;
  // A full pipe (EAGAIN) already holds requests enough.
  [[maybe_unused]] const ssize_t written =
      write(request_fd.load(std::memory_order_relaxed), &request, 1);
  errno = saved_errno;
}

bool Ignored(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_IGN;
}

}  // namespace

EndRequests::EndRequests() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
  read_fd_ = ends[0];
  write_fd_ = ends[1];
  request_fd.store(write_fd_);

  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  // Calls that the signal interrupts go on; a program started again does not inherit a handler.
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kEndSignals.size(); ++i) {
    struct sigaction current {};
    if (sigaction(kEndSignals[i], nullptr, &current) != 0 || Ignored(current)) continue;
    replaced[i] = sigaction(kEndSignals[i], &action, &former_actions[i]) == 0;
  }
}

EndRequests::~EndRequests() {
  for (std::size_t i = 0; i < kEndSignals.size(); ++i) {
    if (replaced[i]) sigaction(kEndSignals[i], &former_actions[i], nullptr);
    replaced[i] = false;
  }
  request_fd.store(-1);
  if (read_fd_ >= 0) close(read_fd_);
  if (write_fd_ >= 0) close(write_fd_);
}

bool EndRequests::Collect() {
  if (read_fd_ < 0) return false;
  bool requested = false;
  std::array<char, 64> bytes{};
  for (;;) {
    const ssize_t n = read(read_fd_, bytes.data(), bytes.size());
    if (n > 0) {
      requested = true;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return requested;  // empty (EAGAIN)
    }
  }
}

}  // namespace tarnbeck::platform
