/*
 * Sets up an ext4 file system in an image file on a loop device, mounted at a folder, whose writes
 * are capped by the kernel's block throttle so that a test can write to a slow disk and count the
 * bytes that reach the device. The constructor runs Attach and then Limit, each recording its
 * reason in failure_ through Fail and returning false when a step fails; ready_ is set only when
 * both pass and the sync succeeds. Limit prefers a cgroup v1 blkio hierarchy and otherwise makes a
 * child cgroup v2 group; Throttled then wraps a command so that, under v2, it runs inside that
 * group. The destructor undoes only the steps whose fields were set: limit, group, mount, loop
 * device, in that order.
 */
#include "tests/platform/throttled_disk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "tests/support/child_process.h"

namespace tarnbeck::testing {
namespace {

namespace fs = std::filesystem;

struct CommandRun {
  // When ChildProcess throws std::runtime_error, ran stays false and err holds the exception's
  // text instead of the program's error output.
  bool ran = false;  // false when the program could not be started (not installed, say)
  ExitStatus status;
  std::string out;
  std::string err;

  bool ok() const { return ran && status.Exited(0); }
};

CommandRun RunCommand(const std::vector<std::string>& argv) {
  CommandRun run;
  try {
    ChildProcess child(argv);
    run.status = child.Wait();
    run.ran = true;
    run.out = child.Stdout();
    run.err = child.Stderr();
  } catch (const std::runtime_error& e) {
    run.err = e.what();
  }
  return run;
}

std::string CommandLine(const std::vector<std::string>& argv) {
  std::string line;
  // Joins without quoting, so {"umount", "-l", "/mnt/x"} gives "umount -l /mnt/x"; it is only for
  // messages.
  for (const std::string& arg : argv) line += (line.empty() ? "" : " ") + arg;
  return line;
}

// "'mount ...' failed (exit 32): <its error output>"
std::string Failed(const std::vector<std::string>& argv, const CommandRun& run) {
  std::string why = "'" + CommandLine(argv) + "' failed";
  if (run.ran) why += " (" + Describe(run.status) + ")";
  std::string err = run.err;
  while (!err.empty() && (err.back() == '\n' || err.back() == ' ')) err.pop_back();
  if (!err.empty()) why += ": " + err;
  return why;
}

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Writes `text` to a control file of the kernel in one write; the error's text, or "" when it
// took it.
std::string WriteControl(const std::string& path, const std::string& text) {
  const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return "cannot open " + path + ": " + std::strerror(errno);
  const ssize_t written = write(fd, text.data(), text.size());
  // errno is saved before close, which could change it.
  const int error = errno;
  close(fd);
  if (written != static_cast<ssize_t>(text.size())) {
    return "cannot write '" + text + "' to " + path + ": " + std::strerror(error);
  }
  return {};
}

bool HasWord(const std::string& list, const std::string& word, char separator) {
  std::istringstream words(list);
  std::string each;
  while (std::getline(words, each, separator)) {
    // Each piece is trimmed because subtree_control ends in a newline: "cpu io memory\n" split on
    // spaces yields "memory\n", which must still match "memory".
    if (Trimmed(each) == word) return true;
  }
  return false;
}

struct MountLine {
  std::string target;
  std::string type;
  std::string options;
};

std::vector<MountLine> Mounts() {
  std::vector<MountLine> mounts;
  std::ifstream in("/proc/self/mounts");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string source;
    MountLine mount;
    // Fields of /proc/self/mounts are source, target, type and options; a line with fewer than
    // four is skipped.
    if (fields >> source >> mount.target >> mount.type >> mount.options) mounts.push_back(mount);
  }
  return mounts;
}

// Numbers the v2 groups made in this process, so that two disks made in the same process get
// distinct names, e.g. tarnbeck-test-4321-0 and then tarnbeck-test-4321-1.
std::atomic<int> groups_made{0};

}  // namespace

ThrottledDisk::ThrottledDisk(std::string image, std::string folder, std::int64_t image_bytes,
                             std::int64_t write_bytes_per_second)
    : image_(std::move(image)), folder_(std::move(folder)), rate_(write_bytes_per_second) {
  // Short-circuits: Limit is not tried when Attach fails, and the destructor still undoes whatever
  // Attach did set.
  if (!Attach(image_bytes) || !Limit()) return;
  // What making and mounting the file system wrote is on the device before the test counts.
  const int fd = open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || syncfs(fd) != 0) {
    Fail("cannot sync " + folder_ + ": " + std::strerror(errno));
    if (fd >= 0) close(fd);
    return;
  }
  close(fd);
  ready_ = true;
}

ThrottledDisk::~ThrottledDisk() {
  // The limit first: whatever is still to be written then leaves at the device's full speed, and
  // the unmount does not wait for the throttle.
  if (!limit_file_.empty()) {
    // The same device numbers with no limit: v1 removes its rule on a rate of 0, e.g. "7:0 0",
    // while v2 takes "7:0 wbps=max".
    const std::string none = numbers_ + (group_.empty() ? " 0" : " wbps=max");
    if (const std::string error = WriteControl(limit_file_, none); !error.empty()) {
      ADD_FAILURE() << "the write limit stays on " << numbers_ << ": " << error;
    }
  }
  // The kernel refuses to remove a cgroup that still has processes in it, so a throttled command
  // still running makes this fail.
  if (!group_.empty() && rmdir(group_.c_str()) != 0) {
    ADD_FAILURE() << "cannot remove the cgroup " << group_ << ": " << std::strerror(errno);
  }
  if (mounted_) {
    const CommandRun unmounted = RunCommand({"umount", folder_});
    // Lazily when something still holds it, so that the loop device and the folder can go.
    if (!unmounted.ok() && !RunCommand({"umount", "-l", folder_}).ok()) {
      ADD_FAILURE() << "cannot unmount " << folder_ << ": " << unmounted.err;
    }
  }
  if (!device_.empty()) {
    const std::vector<std::string> detach{"losetup", "-d", device_};
    if (const CommandRun run = RunCommand(detach); !run.ok()) ADD_FAILURE() << Failed(detach, run);
  }
}

bool ThrottledDisk::Fail(std::string why) {
  failure_ = std::move(why);
  return false;
}

bool ThrottledDisk::Attach(std::int64_t image_bytes) {
  // Every step below fails without root, so checking up front gives one clear reason instead of a
  // mkfs or losetup error.
  if (geteuid() != 0) return Fail("needs root: loop devices, mounting and the block throttle");
  {
    std::ofstream create(image_);
    if (!create) return Fail("cannot create " + image_);
  }
  std::error_code error;
  fs::resize_file(image_, static_cast<std::uintmax_t>(image_bytes), error);
  if (error) return Fail("cannot size " + image_ + ": " + error.message());
  // The inode tables and the journal are written now, into the image file: a file system made
  // with lazy initialisation would go on writing them to the device in the background.
  const std::vector<std::string> make{
      "mkfs.ext4", "-q", "-F", "-E", "lazy_itable_init=0,lazy_journal_init=0", image_};
  if (const CommandRun run = RunCommand(make); !run.ok()) return Fail(Failed(make, run));

  const std::vector<std::string> attach{"losetup", "--find", "--show", image_};
  const CommandRun attached = RunCommand(attach);
  if (!attached.ok()) return Fail("no loop device: " + Failed(attach, attached));
  // losetup --show prints the chosen device, e.g. /dev/loop3, whose sysfs folder is
  // /sys/block/loop3 and whose dev file holds major:minor such as "7:3".
  device_ = Trimmed(attached.out);
  sysfs_ = "/sys/block/" + fs::path(device_).filename().string();
  numbers_ = Trimmed(ReadText(sysfs_ + "/dev"));
  if (numbers_.empty()) return Fail("no " + sysfs_ + "/dev for " + device_);

  // The error is ignored here; a folder that cannot be made shows up as the mount's failure.
  fs::create_directories(folder_, error);
  const std::vector<std::string> mount{"mount", "-t", "ext4", device_, folder_};
  if (const CommandRun run = RunCommand(mount); !run.ok()) return Fail(Failed(mount, run));
  mounted_ = true;
  return true;
}

bool ThrottledDisk::Limit() {
  const std::string rate = std::to_string(rate_);
  const std::vector<MountLine> mounts = Mounts();
  for (const MountLine& mount : mounts) {
    // A v1 throttle is written to the hierarchy's root file, so no group is made and Throttled
    // leaves commands unwrapped.
    if (mount.type != "cgroup" || !HasWord(mount.options, "blkio", ',')) continue;
    const std::string file = mount.target + "/blkio.throttle.write_bps_device";
    const std::string text = numbers_ + " " + rate;
    if (const std::string error = WriteControl(file, text); !error.empty()) {
      return Fail("no block throttle: " + error);
    }
    limit_file_ = file;
    throttle_ = "cgroup v1, '" + text + "' in " + file;
    return true;
  }
  for (const MountLine& mount : mounts) {
    if (mount.type != "cgroup2") continue;
    const std::string enabled = ReadText(mount.target + "/cgroup.subtree_control");
    // Only a hierarchy whose root delegates the io controller to its children can throttle a child
    // group.
    if (!HasWord(enabled, "io", ' ')) continue;
    const std::string group = mount.target + "/tarnbeck-test-" + std::to_string(getpid()) + "-" +
                              std::to_string(groups_made++);
    if (mkdir(group.c_str(), 0755) != 0) {
      return Fail("cannot make the cgroup " + group + ": " + std::strerror(errno));
    }
    // Set before io.max is written, so the destructor removes the group even when the write fails;
    // limit_file_ stays empty then, and no reset is attempted.
    group_ = group;
    const std::string file = group + "/io.max";
    const std::string text = numbers_ + " wbps=" + rate;
    if (const std::string error = WriteControl(file, text); !error.empty()) {
      return Fail("no block throttle: " + error);
    }
    limit_file_ = file;
    throttle_ = "cgroup v2, '" + text + "' in " + file;
    return true;
  }
  return Fail(
      "no block throttle: neither a cgroup v1 blkio hierarchy nor a cgroup v2 one with the io "
      "controller enabled at its root");
}

std::int64_t ThrottledDisk::WrittenBytes() const {
  // Fields: reads, merged, sectors read, ms reading, writes, merged, sectors written, ...
  std::istringstream fields(ReadText(sysfs_ + "/stat"));
  std::int64_t value = 0;
  // The seventh number is the count of 512-byte sectors written, whatever the device's block size;
  // 2048 sectors give 1,048,576 bytes.
  for (int field = 1; field <= 7; ++field) {
    if (!(fields >> value)) throw std::runtime_error("cannot read " + sysfs_ + "/stat");
  }
  return value * 512;
}

std::vector<std::string> ThrottledDisk::Throttled(const std::vector<std::string>& argv) const {
  if (group_.empty()) return argv;
  // Under sh -c the word after the script is $0, here the group folder, and the rest are $@: the
  // shell moves itself into the group and then execs the command, which stays in it.
  std::vector<std::string> wrapped{"/bin/sh", "-c", "echo $$ >\"$0/cgroup.procs\" && exec \"$@\"",
                                   group_};
  wrapped.insert(wrapped.end(), argv.begin(), argv.end());
  return wrapped;
}

}  // namespace tarnbeck::testing
