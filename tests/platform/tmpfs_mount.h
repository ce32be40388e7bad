// A small tmpfs mounted on a folder for the life of the object: a device that fills up, and a
// second file system to copy across. Mounting needs root; where it fails, tests skip.
#pragma once

#include <cstdint>
#include <string>

namespace tarnbeck::testing {

class TmpfsMount {
 public:
  // Mounts a tmpfs of `size_bytes` on the existing empty folder `folder`.
  TmpfsMount(std::string folder, std::int64_t size_bytes);
  // Unmounts it; every file on it must be closed by then.
  ~TmpfsMount();
  TmpfsMount(const TmpfsMount&) = delete;
  TmpfsMount& operator=(const TmpfsMount&) = delete;

  bool mounted() const { return mounted_; }
  // Why mounting failed, for the skip message.
  const std::string& failure() const { return failure_; }

 private:
  std::string folder_;
  bool mounted_ = false;
  std::string failure_;
};

}  // namespace tarnbeck::testing
