/*
 * Runs a child through posix_spawnp with standard input from /dev/null and standard output and
 * error in memory files that can be read back whole at any time. Every public constructor passes
 * on to one private constructor that takes optional pointers to an environment and a folder. Reap,
 * Stop, HasEnded and Wait share reaped_ and status_: once a waitpid has collected the child, its
 * status is kept and no more signals are sent. The destructor kills and reaps a child that is
 * still running, then closes both memory files.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

// The process's own environment, passed on when no explicit environment is given and read by
// EnvironmentWith.
extern char** environ;

namespace tarnbeck::testing {
namespace {

int MemoryFile(const char* name) {
  // Close-on-exec keeps these descriptors out of other children; dup2 in the spawn actions makes
  // copies on 1 and 2 without that flag, so this child keeps them.
  const int fd = memfd_create(name, MFD_CLOEXEC);
  if (fd < 0) throw std::runtime_error(std::string("memfd_create: ") + strerror(errno));
  return fd;
}

ExitStatus FromWaitStatus(int status) {
  // A signalled end stores code -1, which Exited never matches.
  if (WIFSIGNALED(status)) return ExitStatus{.code = -1, .signal = WTERMSIG(status)};
  return ExitStatus{.code = WEXITSTATUS(status)};
}

std::string ReadWhole(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return {};
  // The size comes from fstat at the moment of the call, so only what the child has written so far
  // is read.
  std::string text(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t done = 0;
  while (done < text.size()) {
    // pread is used instead of read because the child's descriptors share this file offset; moving
    // it would shift where the child writes next.
    const ssize_t n = pread(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
    // Stops at end of file or on error, and the resize below keeps only the bytes actually read.
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  text.resize(done);
  return text;
}

}  // namespace

std::string Describe(const ExitStatus& status) {
  if (status.signal != 0) {
    return "signal " + std::to_string(status.signal) + " (" + strsignal(status.signal) + ")";
  }
  return "exit " + std::to_string(status.code);
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv) : ChildProcess(argv, nullptr) {}

std::vector<std::string> EnvironmentWith(const std::vector<std::string>& overrides) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    // The name keeps its '=', so an override "PATHX=1" does not replace PATH. An entry without '='
    // yields an empty name, which every override matches, so such entries are dropped whenever
    // overrides are given.
    const std::string name = text.substr(0, text.find('=') + 1);
    const bool replaced = std::ranges::any_of(
        overrides, [&name](const std::string& o) { return o.starts_with(name); });
    if (!replaced) environment.push_back(text);
  }
  // Overrides go after the kept entries, in the order given, including names this process did not
  // have.
  environment.insert(environment.end(), overrides.begin(), overrides.end());
  return environment;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::vector<std::string>& environment)
    : ChildProcess(argv, &environment) {}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const WorkingDirectory& folder)
    : ChildProcess(argv, nullptr, &folder) {}

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::vector<std::string>& environment,
                           const WorkingDirectory& folder)
    : ChildProcess(argv, &environment, &folder) {}

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::vector<std::string>* environment,
                           const WorkingDirectory* folder) {
  stdout_fd_ = MemoryFile("stdout");
  stderr_fd_ = MemoryFile("stderr");

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // A child that reads its input sees end of file at once instead of waiting on the test's
  // terminal.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, stdout_fd_, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, stderr_fd_, STDERR_FILENO);
  if (folder != nullptr) posix_spawn_file_actions_addchdir_np(&actions, folder->path.c_str());

  // A group of its own, an empty signal mask and default actions for the signals tests send.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGHUP);
  sigaddset(&defaults, SIGPIPE);
  // Group 0 makes the child the leader of a new group whose id is its pid, which is what
  // kill(-pid_) in Signal aims at.
  posix_spawnattr_setpgroup(&attributes, 0);
  // Blocked signals and ignored dispositions would otherwise carry over from the test process
  // through exec.
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> args;
  // posix_spawnp takes char* const arrays; the strings stay alive until the call returns.
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  std::vector<char*> env;
  if (environment != nullptr) {
    for (const std::string& entry : *environment) env.push_back(const_cast<char*>(entry.c_str()));
    env.push_back(nullptr);
  }
  // posix_spawnp returns an error number instead of setting errno, hence strerror(error) below.
  const int error = posix_spawnp(&pid_, args[0], &actions, &attributes, args.data(),
                                 environment != nullptr ? env.data() : environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // A throwing constructor runs no destructor, so the memory files have to be closed here.
  if (error != 0) {
    close(stdout_fd_);
    close(stderr_fd_);
    throw std::runtime_error("cannot start " + argv[0] + ": " + strerror(error));
  }
}

ChildProcess::~ChildProcess() {
  if (!reaped_) {
    // The blocking reap after SIGKILL keeps a zombie from being left behind.
    Signal(SIGKILL);
    (void)Reap(0);
  }
  close(stdout_fd_);
  close(stderr_fd_);
}

void ChildProcess::Signal(int signal) {
  // The minus sign addresses the whole process group; after the reap the pid may already belong to
  // another process, so nothing is sent.
  if (!reaped_) kill(-pid_, signal);
}

bool ChildProcess::Reap(int options) {
  if (reaped_) return true;
  int status = 0;
  pid_t result;
  do {
    result = waitpid(pid_, &status, options);
  } while (result < 0 && errno == EINTR);
  // With WNOHANG a running child gives 0, and a failed wait gives -1; both leave reaped_ false.
  if (result != pid_) return false;
  reaped_ = true;
  status_ = FromWaitStatus(status);
  return true;
}

bool ChildProcess::Stop() {
  if (reaped_) return false;
  Signal(SIGSTOP);
  for (;;) {
    int status = 0;
    // WUNTRACED reports a stop as well as an end, so the loop can tell which came first.
    const pid_t result = waitpid(pid_, &status, WUNTRACED);
    if (result < 0 && errno == EINTR) continue;
    if (result != pid_) throw std::runtime_error("waitpid failed: " + std::string(strerror(errno)));
    if (WIFSTOPPED(status)) return true;
    // The child ended before it stopped, so this wait has already reaped it and its status is
    // kept.
    reaped_ = true;
    status_ = FromWaitStatus(status);
    return false;
  }
}

bool ChildProcess::HasEnded() { return Reap(WNOHANG); }

ExitStatus ChildProcess::Wait() {
  if (!Reap(0)) throw std::runtime_error("waitpid failed: " + std::string(strerror(errno)));
  return status_;
}

std::string ChildProcess::Stdout() const { return ReadWhole(stdout_fd_); }
std::string ChildProcess::Stderr() const { return ReadWhole(stderr_fd_); }

}  // namespace tarnbeck::testing
