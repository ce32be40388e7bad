// A USB stick for tests, as far as a file system can be one: an exFAT image (mkfs.exfat) on a loop
// device, mounted on a folder of the test's own by its FUSE server (mount.exfat-fuse). It can be
// pulled (its server killed, the mount dropped, the loop device detached: a lazy unmount and a
// detach alone would wait for the last close) and plugged in again (attached anew and mounted at
// the same folder). Needs root, /dev/fuse, loop devices and exfat-fuse; where one is missing,
// ready() is false and failure() says why, for the skip message.
#pragma once

#include <cstdint>
#include <string>

namespace tarnbeck::testing {

class FuseStick {
 public:
  FuseStick(std::string image, std::string folder, std::int64_t bytes);
  // Unmounts and detaches what is still attached.
  ~FuseStick();
  FuseStick(const FuseStick&) = delete;
  FuseStick& operator=(const FuseStick&) = delete;

  bool ready() const { return ready_; }
  const std::string& failure() const { return failure_; }
  const std::string& folder() const { return folder_; }

  // Pulls the stick: kills the file system's server, drops the mount, detaches the loop device.
  // The folder is then an empty folder of the disk above it.
  bool Pull();
  // Plugs it in again: attaches the image anew and mounts it at the same folder.
  bool Plug();

 private:
  bool Fail(std::string why);
  bool Attach();
  bool Mount();

  std::string image_;
  std::string folder_;
  bool ready_ = false;
  std::string failure_;
  std::string device_;  // "/dev/loopN" while attached
  bool mounted_ = false;
};

}  // namespace tarnbeck::testing
