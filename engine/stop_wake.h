// A pause that a stop request cuts short: the copy worker's pauses between its looks for a file
// that went away with its device.
//
// A condition variable with a time-out, woken by the one who asks the stop; the stop itself is
// the worker's stop token, polled under the lock. No stop callback and no stop-token wait: those
// hang at random under Wine.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stop_token>

namespace tarnbeck::engine {

class StopWake {
 public:
  // Waits up to `timeout_ms`, returning at once when a stop is requested of `stop` (by a thread
  // that calls Wake after asking it). True when the stop was requested. The worker only.
  bool PauseUnlessStopped(const std::stop_token& stop, std::int64_t timeout_ms) {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                        [&stop] { return stop.stop_requested(); });
  }

  // Wakes a pause, after a stop has been requested of its token. Any thread.
  void Wake() {
    // Taken and released: a pause that has just found no stop is inside its wait by now.
    { std::lock_guard lock(mu_); }
    cv_.notify_all();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
};

}  // namespace tarnbeck::engine
