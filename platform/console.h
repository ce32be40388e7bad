// The terminal front end's view of its process: terminal detection and interrupt requests.
#pragma once

#include <cstdint>

namespace tarnbeck::platform {

// True when the standard error stream is a terminal.
bool StandardErrorIsTerminal();

// Turns SIGINT and SIGTERM (Ctrl+C and a polite kill on Windows) into requests that the caller
// collects, instead of ending the process. Construct it on the main thread before any other
// thread starts, so that every thread inherits the blocked signals; only one may exist.
class InterruptRequests {
 public:
  InterruptRequests();
  // On the thread that constructed it: drops requests that were not collected (they would end
  // the process once unblocked) and restores that thread's signal mask.
  ~InterruptRequests();
  InterruptRequests(const InterruptRequests&) = delete;
  InterruptRequests& operator=(const InterruptRequests&) = delete;

  // Waits up to `timeout_ms` for an interrupt request; true when one came.
  bool WaitFor(std::int64_t timeout_ms);
};

}  // namespace tarnbeck::platform
