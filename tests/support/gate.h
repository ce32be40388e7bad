// A place where one thread (a job's worker, a sound) waits until the test lets it go on. Every
// wait has a deadline of a minute, so that a test that goes wrong fails instead of hanging.
#pragma once

#include <condition_variable>
#include <mutex>

namespace tarnbeck::testing {

class Gate {
 public:
  // The waiting thread: says it has arrived and waits until released. Once released, it passes
  // at once.
  void Arrive();
  // The test: waits until a thread has arrived; false after a minute.
  bool WaitForArrival();
  void Release();
  // Closes the gate again for another arrival.
  void Reset();

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool arrived_ = false;   // guarded by mu_
  bool released_ = false;  // guarded by mu_
};

}  // namespace tarnbeck::testing
