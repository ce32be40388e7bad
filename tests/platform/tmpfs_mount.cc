/*
 * Mounts a tmpfs of the given size with the shell's mount command when constructed and unmounts it
 * when destroyed. A failed mount leaves a message for the skip.
 */
#include "tests/platform/tmpfs_mount.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

namespace tarnbeck::testing {
namespace {

// Wraps text in single quotes for the shell and writes each quote inside as '\'', which closes the
// run, adds an escaped quote and opens it again; it's becomes 'it'\''s'.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

TmpfsMount::TmpfsMount(std::string folder, std::int64_t size_bytes) : folder_(std::move(folder)) {
  const std::string command = "mount -t tmpfs -o size=" + std::to_string(size_bytes) +
                              " tarnbeck-test " + Quoted(folder_) + " 2>&1";
  const int status = std::system(command.c_str());
  // std::system gives zero only when the shell ran and mount exited with 0.
  mounted_ = status == 0;
  if (!mounted_) failure_ = "'" + command + "' failed with status " + std::to_string(status);
}

TmpfsMount::~TmpfsMount() {
  if (!mounted_) return;
  const std::string target = Quoted(folder_);
  // Lazily when something still holds it, so that the folder can be removed after all.
  if (std::system(("umount " + target).c_str()) != 0 &&
      std::system(("umount -l " + target).c_str()) != 0) {
    ADD_FAILURE() << "cannot unmount " << folder_;
  }
}

}  // namespace tarnbeck::testing
