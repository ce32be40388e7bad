// A test on a small tmpfs of its own: a real disk that fills up.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/platform/tmpfs_mount.h"
#include "tests/support/temp_dir.h"

namespace tarnbeck::testing {

class CliDiskTest : public ::testing::Test {
 protected:
  CliDiskTest() { std::filesystem::create_directory(disk_); }

  // Mounts a tmpfs of `size` bytes on disk_; false when mounting is not possible here (the
  // test then skips with mount_failure()).
  bool MountDisk(std::int64_t size) {
    mount_.emplace(disk_, size);
    return mount_->mounted();
  }
  const std::string& mount_failure() const { return mount_->failure(); }

  // Unmounts before the folder is removed; every process that used the disk has ended by then.
  void TearDown() override { mount_.reset(); }

  TempDir dir_;
  const std::string disk_ = dir_.Path("disk");

 private:
  std::optional<TmpfsMount> mount_;
};

}  // namespace tarnbeck::testing
