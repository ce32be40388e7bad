/*
 * Gives the program one clock that counts milliseconds on the steady clock, which does not go back
 * when the wall clock is set.
 */
#include <chrono>

#include "platform/clock.h"

namespace tarnbeck::platform {
namespace {

class SteadyClock final : public Clock {
 public:
  std::int64_t NowMs() const override {
    // The steady clock's epoch is unspecified, so only differences between two readings mean
    // anything.
    const auto since_start = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(since_start).count();
  }
};

}  // namespace

const Clock& SystemClock() {
  static const SteadyClock clock;
  return clock;
}

}  // namespace tarnbeck::platform
