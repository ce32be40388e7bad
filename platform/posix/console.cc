/*
 * Lets the program wait for SIGINT and SIGTERM instead of being ended by them. The constructor
 * blocks both in the constructing thread, so they stay pending. WaitFor takes one pending signal
 * with sigtimedwait within a timeout. The destructor drains any signal still pending, then
 * restores the mask that `previous_mask` saved.
 */
#include "platform/console.h"

#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace tarnbeck::platform {
namespace {

// The constructing thread's signal mask from before the InterruptRequests (there is only one),
// restored when it ends.
sigset_t previous_mask;

sigset_t InterruptSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  return signals;
}

timespec ToTimespec(std::chrono::milliseconds duration) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
  // 1500 ms gives tv_sec 1 and tv_nsec 500000000.
  const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(duration - seconds);
  timespec result{};
  result.tv_sec = static_cast<time_t>(seconds.count());
  result.tv_nsec = static_cast<long>(nanoseconds.count());
  return result;
}

}  // namespace

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

InterruptRequests::InterruptRequests() {
  const sigset_t signals = InterruptSignals();
  // The old mask is kept for the destructor.
  pthread_sigmask(SIG_BLOCK, &signals, &previous_mask);
}

InterruptRequests::~InterruptRequests() {
  // Requests nobody collected are dropped: unblocking them would end the process now.
  const sigset_t signals = InterruptSignals();
  const timespec no_wait{};
  // A zero timeout only polls. The loop goes on while a signal is taken or the call was
  // interrupted, and ends on EAGAIN.
  while (sigtimedwait(&signals, nullptr, &no_wait) > 0 || errno == EINTR) {
  }
  pthread_sigmask(SIG_SETMASK, &previous_mask, nullptr);
}

bool InterruptRequests::WaitFor(std::int64_t timeout_ms) {
  using Clock = std::chrono::steady_clock;
  const sigset_t signals = InterruptSignals();
  // A negative timeout becomes 0, so the first pass only polls.
  const auto deadline =
      Clock::now() + std::chrono::milliseconds(std::max<std::int64_t>(timeout_ms, 0));
  for (;;) {
    // The time left is recomputed on each pass, so a retry after EINTR does not restart the full
    // timeout. Past the deadline it is clamped to zero.
    const auto left =
        std::max(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()),
                 std::chrono::milliseconds(0));
    const timespec timeout = ToTimespec(left);
    if (sigtimedwait(&signals, nullptr, &timeout) > 0) return true;
    if (errno != EINTR) return false;  // EAGAIN: the time is up
  }
}

}  // namespace tarnbeck::platform
