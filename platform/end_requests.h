// Requests from outside the program to end it, as a window's close box is the user's: the session
// ending (SIGTERM), the terminal going away (SIGHUP), Ctrl+C (SIGINT).
#pragma once

namespace tarnbeck::platform {

// While it exists, those signals no longer end the process at once: each becomes a request that
// the program collects from its event loop and answers as it answers a close, saving what it
// must. A signal that was ignored when it was made (nohup, a background job) stays ignored.
// Construct it on the main thread before the event loop runs; only one may exist at a time.
class EndRequests {
 public:
  EndRequests();
  // Gives the signals their former actions back; requests not collected are dropped.
  ~EndRequests();
  EndRequests(const EndRequests&) = delete;
  EndRequests& operator=(const EndRequests&) = delete;

  // A file descriptor that is readable while a request waits to be collected, for an event loop
  // to watch; -1 when requests could not be set up (the signals then end the process as before).
  int ReadableWhenRequested() const { return read_fd_; }

  // Collects the requests that came: true when there was at least one. Never blocks. The thread
  // that constructed it.
  bool Collect();

 private:
  int read_fd_ = -1;
  int write_fd_ = -1;
};

}  // namespace tarnbeck::platform
