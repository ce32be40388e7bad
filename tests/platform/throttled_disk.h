// A slow device for real: an ext4 image attached to a loop device, mounted on a folder of the
// test's own, its writes throttled to a given rate by the kernel's block throttle (cgroups).
// Needs root, loop devices, mounting and a block throttle; where one is missing, ready() is false
// and failure() says why, for the skip message.
//
// Where the throttle sits:
// - cgroup v1 (the blkio hierarchy): the limit goes on the hierarchy's root, for this loop device
//   only (its MAJ:MIN). v1 charges the kernel's own write-back threads to the root, so a limit on
//   a child group would slow down only what its members write themselves (fsync,
//   sync_file_range) and let a plain `sync` through at full speed; on the root the device is slow
//   for every writer, as a slow stick is.
// - cgroup v2 with the io controller enabled at its root: a group of the test's own with an
//   io.max write limit on the device; v2 charges write-back to the group that dirtied the pages,
//   so the processes started through Throttled() are slow on this device whoever writes back.
// Everything is undone by the destructor, also when the test failed: the limit lifted (and the
// group removed), the file system unmounted, the loop device detached.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarnbeck::testing {

class ThrottledDisk {
 public:
  // Makes an ext4 file system of `image_bytes` in the file `image`, attaches it to a free loop
  // device, mounts it on `folder` (made when missing) and limits the device's writes to
  // `write_bytes_per_second`.
  ThrottledDisk(std::string image, std::string folder, std::int64_t image_bytes,
                std::int64_t write_bytes_per_second);
  // Lifts the limit, unmounts, detaches. Every process that used the disk must have ended.
  ~ThrottledDisk();
  ThrottledDisk(const ThrottledDisk&) = delete;
  ThrottledDisk& operator=(const ThrottledDisk&) = delete;

  bool ready() const { return ready_; }
  const std::string& failure() const { return failure_; }

  const std::string& folder() const { return folder_; }
  const std::string& device() const { return device_; }  // "/dev/loopN"
  std::int64_t write_rate() const { return rate_; }
  // How the limit is set, for messages: the file written and what.
  const std::string& throttle() const { return throttle_; }

  // The bytes the loop device has taken in writes since it was attached: the sectors written of
  // /sys/block/loopN/stat, counted by the device as it completes them, after the throttle. File
  // data, file system metadata and journal alike.
  std::int64_t WrittenBytes() const;

  // `argv` as a command line whose writes to this device are throttled: unchanged where the limit
  // holds for every writer (cgroup v1), else wrapped so that the process joins the throttled group
  // before it runs `argv` (same process id, so signals reach it as they would).
  std::vector<std::string> Throttled(const std::vector<std::string>& argv) const;

 private:
  bool Fail(std::string why);
  bool Attach(std::int64_t image_bytes);
  bool Limit();

  std::string image_;
  std::string folder_;
  std::int64_t rate_;
  bool ready_ = false;
  std::string failure_;

  std::string device_;   // set once attached
  std::string sysfs_;    // "/sys/block/loopN"
  std::string numbers_;  // "MAJ:MIN"
  bool mounted_ = false;
  std::string limit_file_;  // the file that holds the limit, once set
  std::string group_;       // cgroup v2: the group of our own, once made
  std::string throttle_;
};

}  // namespace tarnbeck::testing
