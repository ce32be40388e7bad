/*
 * Test helpers around the tarnbeck-cli binary and the machine it runs on. StartCli and RunCli
 * launch the binary named by TARNBECK_CLI with the given arguments; RunCli waits for its end and
 * collects its exit status and outputs. Occurrences, MessageBoxLines and FileLine build or count
 * the expected text. WaitForSize and LockByOtherProcess poll until a file grows or another process
 * holds a lock, and FreeBytes and CapacityBytes read statvfs.
 */
#include "tests/cli/cli_harness.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/support/test_files.h"

namespace tarnbeck::testing {

std::unique_ptr<ChildProcess> StartCli(const std::vector<std::string>& args) {
  // TARNBECK_CLI supplies the binary's path as argv[0]; the test's arguments follow it.
  std::vector<std::string> argv{TARNBECK_CLI};
  argv.insert(argv.end(), args.begin(), args.end());
  return std::make_unique<ChildProcess>(argv);
}

CliRun RunCli(const std::vector<std::string>& args) {
  const std::unique_ptr<ChildProcess> cli = StartCli(args);
  CliRun run;
  run.status = cli->Wait();
  run.out = cli->Stdout();
  run.err = cli->Stderr();
  return run;
}

int Occurrences(const std::string& text, const std::string& part) {
  // An empty `part` must return 0: find("") would match at every position, and `at + 0` would
  // never advance the loop.
  if (part.empty()) return 0;
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos;
       at = text.find(part, at + part.size())) {
    ++count;
  }
  return count;
}

std::string MessageBoxLines(const std::string& text) { return "Tarnbeck: " + text + "\n"; }

std::string FileLine(bool complete, const std::string& source, const std::string& destination,
                     const std::string& why) {
  // For example, FileLine(false, "/a", "/b", "stopped") gives "not complete: /a -> /b
  // (stopped)\n".
  std::string line = (complete ? "complete: " : "not complete: ") + source + " -> " + destination;
  if (!why.empty()) line += " (" + why + ")";
  return line + "\n";
}

SizeWatch WaitForSize(ChildProcess& child, const std::string& path, std::int64_t size) {
  SizeWatch watch;
  for (;;) {
    watch.size = FileSize(path);
    // FileSize gives -1 while there is no file. Only sizes of an existing file lower `smallest`,
    // so a test can tell whether the file ever shrank.
    if (watch.size >= 0 && (watch.smallest < 0 || watch.size < watch.smallest)) {
      watch.smallest = watch.size;
    }
    // There is no timeout: the loop spins with yield until the size is reached or the child has
    // ended.
    if (watch.size >= size || child.HasEnded()) return watch;
    std::this_thread::yield();
  }
}

bool InPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  // When PATH is unset, "/usr/bin:/bin" is searched instead.
  std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    // Empty PATH entries are skipped; a folder counts only when the file there is executable for
    // this process.
    if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

namespace {

// True when another open of `path` holds a lock on it: a non-blocking exclusive flock fails.
bool LockedElsewhere(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // Only EWOULDBLOCK counts as locked. Any other failure, or getting the lock, reports not locked.
  const bool locked = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);  // releases the lock when this open got it
  return locked;
}

}  // namespace

std::unique_ptr<ChildProcess> LockByOtherProcess(const std::string& path) {
  auto holder = std::make_unique<ChildProcess>(
      std::vector<std::string>{"flock", "-x", path, "sleep", "1000"});
  // The flock process needs time to start and take the lock, so the loop polls. If flock ends
  // first, the test fails with its exit status and standard error.
  while (!LockedElsewhere(path)) {
    if (holder->HasEnded()) {
      throw std::runtime_error("flock ended with " + Describe(holder->Wait()) + ": " +
                               holder->Stderr());
    }
    std::this_thread::yield();
  }
  return holder;
}

std::int64_t FreeBytes(const std::string& path) {
  struct statvfs info {};
  if (statvfs(path.c_str(), &info) != 0) return -1;
  // f_bavail counts the blocks open to unprivileged users, in units of f_frsize; -1 when statvfs
  // fails.
  return static_cast<std::int64_t>(info.f_bavail) * static_cast<std::int64_t>(info.f_frsize);
}

std::int64_t CapacityBytes(const std::string& path) {
  struct statvfs info {};
  if (statvfs(path.c_str(), &info) != 0) return -1;
  // f_blocks counts every block of the file system, including reserved ones.
  return static_cast<std::int64_t>(info.f_blocks) * static_cast<std::int64_t>(info.f_frsize);
}

}  // namespace tarnbeck::testing
