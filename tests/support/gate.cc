/*
 * Arrive sets arrived_ and waits for released_, WaitForArrival waits for arrived_, and Release
 * sets released_. All of them share one mutex and condition variable, and each wait is bounded by
 * kPatience.
 */
#include "tests/support/gate.h"

#include <chrono>

namespace tarnbeck::testing {
namespace {

constexpr std::chrono::minutes kPatience{1};

}  // namespace

void Gate::Arrive() {
  std::unique_lock lock(mu_);
  arrived_ = true;
  cv_.notify_all();
  cv_.wait_for(lock, kPatience, [this] { return released_; });
}

bool Gate::WaitForArrival() {
  std::unique_lock lock(mu_);
  return cv_.wait_for(lock, kPatience, [this] { return arrived_; });
}

void Gate::Release() {
  {
    std::lock_guard lock(mu_);
    released_ = true;
  }
  cv_.notify_all();
}

// No notify is needed here, because nothing waits for either flag to become false.
void Gate::Reset() {
  std::lock_guard lock(mu_);
  arrived_ = false;
  released_ = false;
}

}  // namespace tarnbeck::testing
