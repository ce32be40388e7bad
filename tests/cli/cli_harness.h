// Running the real tarnbeck-cli binary from tests, and the events those tests wait for.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace tarnbeck::testing {

struct CliRun {
  ExitStatus status;
  std::string out;  // standard output
  std::string err;  // standard error
};

// Starts tarnbeck-cli with `args`.
std::unique_ptr<ChildProcess> StartCli(const std::vector<std::string>& args);
// Runs tarnbeck-cli with `args` to its end.
CliRun RunCli(const std::vector<std::string>& args);

// How many times `part` occurs in `text` (without overlaps).
int Occurrences(const std::string& text, const std::string& part);

// The lines tarnbeck-cli writes to standard error when it is not a terminal: a message box (its
// CRs shown as line ends), and the line for a finished file (`why` in parentheses when given).
std::string MessageBoxLines(const std::string& text);
std::string FileLine(bool complete, const std::string& source, const std::string& destination,
                     const std::string& why = "");

struct SizeWatch {
  std::int64_t size = -1;      // the file's size at the end of the watch (-1: no file)
  std::int64_t smallest = -1;  // the smallest size seen while the file existed (-1: never seen)
};

// Waits until the file at `path` holds at least `size` bytes, or until `child` has ended. Only
// the file's size is watched.
SizeWatch WaitForSize(ChildProcess& child, const std::string& path, std::int64_t size);

// True when `program` is found in PATH.
bool InPath(const std::string& program);

// Starts `flock -x path sleep 1000` (util-linux) and waits until it holds the lock. The lock
// lasts until the returned process is destroyed.
std::unique_ptr<ChildProcess> LockByOtherProcess(const std::string& path);

// The free and the total bytes of the file system that holds `path` (for unprivileged users).
std::int64_t FreeBytes(const std::string& path);
std::int64_t CapacityBytes(const std::string& path);

}  // namespace tarnbeck::testing
