/*
 * Holds a file with flock on a descriptor of its own; the destructor closes the descriptor, which
 * drops the lock.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/file.h"
#include "tests/support/held_file.h"

namespace tarnbeck::testing {

HeldFile::HeldFile(const std::string& path, As as) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
  EXPECT_GE(fd_, 0) << path;
  // LOCK_NB makes a conflicting lock fail the test at once rather than wait.
  EXPECT_EQ(flock(fd_, (as == As::kWriter ? LOCK_EX : LOCK_SH) | LOCK_NB), 0) << path;
}

HeldFile::~HeldFile() {
  if (fd_ >= 0) close(fd_);
}

}  // namespace tarnbeck::testing
