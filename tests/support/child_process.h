// A real child process for end-to-end tests: started from an argument list, its standard output
// and standard error captured whole, waited for, and signalled.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace tarnbeck::testing {

// How a child ended: by exit (code) or by a signal.
struct ExitStatus {
  int code = -1;   // the exit status, or -1 when a signal ended the process
  int signal = 0;  // the signal that ended it, or 0 when it exited

  bool Exited(int expected) const { return signal == 0 && code == expected; }
  bool KilledBy(int expected) const { return signal == expected; }
};

// "exit 1" or "signal 9 (Killed)", for failure messages.
std::string Describe(const ExitStatus& status);

// This process's environment with `overrides` ("NAME=value" entries) in place of the variables of
// their names, and added where it has none.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& overrides);

// The folder a child starts in (its current directory).
struct WorkingDirectory {
  std::string path;
};

class ChildProcess {
 public:
  // Starts argv[0] (looked up in PATH when it has no '/') with the arguments, standard input
  // from /dev/null and standard output and error into memory files. The child leads a process
  // group of its own, so that Signal() reaches whatever it starts in turn. Throws when it cannot
  // be started.
  explicit ChildProcess(const std::vector<std::string>& argv);
  // The same with exactly `environment` ("NAME=value" entries) in place of this process's own;
  // argv[0] is still looked up in this process's PATH.
  ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment);
  // The same with this process's environment, started in `folder`; argv[0] (when it has no '/')
  // is still looked up in PATH.
  ChildProcess(const std::vector<std::string>& argv, const WorkingDirectory& folder);
  // With exactly `environment` and started in `folder`.
  ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
               const WorkingDirectory& folder);
  // Kills the child's process group and reaps the child when it is still running.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }

  // Sends `signal` to the child's process group (nothing once the child has been reaped).
  void Signal(int signal);
  // Stops the child's process group with SIGSTOP and waits until the child has stopped: true
  // then, false when it ended first. Signal(SIGCONT) lets it go on.
  bool Stop();
  // True once the child has ended; does not block.
  bool HasEnded();
  // Waits for the child to end.
  ExitStatus Wait();

  // What the child wrote so far.
  std::string Stdout() const;
  std::string Stderr() const;

 private:
  ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>* environment,
               const WorkingDirectory* folder = nullptr);
  // waitpid with `options`; true once the child has been reaped (its status is then kept).
  bool Reap(int options);

  pid_t pid_ = -1;
  bool reaped_ = false;
  ExitStatus status_;
  int stdout_fd_ = -1;
  int stderr_fd_ = -1;
};

}  // namespace tarnbeck::testing
