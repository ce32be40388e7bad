// A one-shot event that a thread can wait for with a time-out.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace tarnbeck::engine {

class Completion {
 public:
  void Reset() {
    std::lock_guard lock(mu_);
    done_ = false;
  }
  void Set() {
    {
      std::lock_guard lock(mu_);
      done_ = true;
    }
    cv_.notify_all();
  }
  bool IsSet() const {
    std::lock_guard lock(mu_);
    return done_;
  }
  // Waits up to `timeout_ms`; true when the event has happened.
  bool WaitFor(std::int64_t timeout_ms) const {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [this] { return done_; });
  }

 private:
  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  bool done_ = true;  // guarded by mu_; nothing is pending at first
};

}  // namespace tarnbeck::engine
