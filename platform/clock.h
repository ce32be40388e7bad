// The program's clock: monotonic milliseconds.
//
// Elapsed times are differences of two readings; the clock never jumps with the time of day or
// at midnight, so a copy that runs for days keeps counting.
#pragma once

#include <cstdint>

namespace tarnbeck::platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary fixed point; never decreases. Thread-safe.
  virtual std::int64_t NowMs() const = 0;
};

// The system's monotonic clock.
const Clock& SystemClock();

}  // namespace tarnbeck::platform
