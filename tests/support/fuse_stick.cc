/*
 * Builds and removes an exFAT image on a loop device that is mounted by its FUSE server, running
 * the system tools as child processes. The constructor checks for root, /dev/fuse and both tools,
 * sizes and formats the image, then calls Plug; the first failure stores its reason and leaves
 * ready_ false. Plug and Pull keep device_ and mounted_ up to date, and the destructor reads them
 * to undo only what is still attached.
 */
#include "tests/support/fuse_stick.h"

#include <signal.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <utility>

#include "tests/support/child_process.h"

namespace tarnbeck::testing {
namespace {

constexpr long kFuseMagic = 0x65735546;
// How long Plug waits for the mount to appear before failing.
constexpr auto kPatience = std::chrono::seconds(30);

bool IsFuseMount(const std::string& path) {
  struct statfs info {};
  return statfs(path.c_str(), &info) == 0 && info.f_type == kFuseMagic;
}

// Runs a command to its end; its standard error when it failed, else empty.
std::string Run(const std::vector<std::string>& argv, std::string* out = nullptr) {
  ChildProcess child(argv);
  const ExitStatus status = child.Wait();
  if (out != nullptr) *out = child.Stdout();
  if (status.Exited(0)) return {};
  // The failure text joins the program, how it ended and its standard error, so it can serve as a
  // skip message directly.
  return argv.front() + ": " + Describe(status) + ": " + child.Stderr();
}

// The process ids of mount.exfat-fuse servers that serve `device`.
std::vector<pid_t> ServersOf(const std::string& device) {
  std::vector<pid_t> servers;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    // Only entries made entirely of digits are processes.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream cmdline(entry.path() / "cmdline");
    std::string args((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
    if (args.find("exfat") != std::string::npos &&
        args.find(device + std::string(1, '\0')) != std::string::npos) {
      servers.push_back(static_cast<pid_t>(std::stol(name)));
    }
  }
  return servers;
}

}  // namespace

FuseStick::FuseStick(std::string image, std::string folder, std::int64_t bytes)
    : image_(std::move(image)), folder_(std::move(folder)) {
  // The lambda runs at once; every early return is Fail's false, and otherwise the result of Plug
  // decides ready_.
  ready_ = [&] {
    if (geteuid() != 0) return Fail("mounting a stick needs root");
    if (access("/dev/fuse", R_OK | W_OK) != 0) return Fail("no /dev/fuse");
    for (const char* program : {"/usr/sbin/mkfs.exfat", "/usr/sbin/mount.exfat-fuse"}) {
      if (access(program, X_OK) != 0) return Fail(std::string("no ") + program);
    }
    std::filesystem::create_directories(folder_);
    // The comma expression creates or empties the image through a temporary ofstream, then passes
    // image_, and resize_file extends the file to bytes.
    std::filesystem::resize_file((std::ofstream(image_), image_),
                                 static_cast<std::uintmax_t>(bytes));
    if (std::string why = Run({"/usr/sbin/mkfs.exfat", image_}); !why.empty()) return Fail(why);
    return Plug();
  }();
}

FuseStick::~FuseStick() {
  if (mounted_) (void)Run({"umount", "-l", folder_});
  if (!device_.empty()) (void)Run({"losetup", "-d", device_});
}

bool FuseStick::Fail(std::string why) {
  failure_ = std::move(why);
  return false;
}

bool FuseStick::Plug() {
  std::string device;
  if (std::string why = Run({"losetup", "--find", "--show", image_}, &device); !why.empty()) {
    return Fail(why);
  }
  while (!device.empty() && device.back() == '\n') device.pop_back();
  device_ = device;
  if (std::string why = Run({"/usr/sbin/mount.exfat-fuse", device_, folder_}); !why.empty()) {
    return Fail(why);
  }
  // Run waits only for the mount command itself to end, so the mount is polled until it appears or
  // the deadline passes.
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!IsFuseMount(folder_)) {
    if (std::chrono::steady_clock::now() > deadline) return Fail("the stick did not mount");
    std::this_thread::yield();
  }
  mounted_ = true;
  return true;
}

bool FuseStick::Pull() {
  // The servers are looked up before device_ is cleared, since the search matches on the device
  // name.
  const std::vector<pid_t> servers = ServersOf(device_);
  for (pid_t server : servers) kill(server, SIGKILL);
  (void)Run({"umount", "-l", folder_});
  mounted_ = false;
  const bool detached = Run({"losetup", "-d", device_}).empty();
  device_.clear();
  // True only when a server was found, the loop device detached cleanly, and the folder is no
  // longer a FUSE mount.
  return !servers.empty() && detached && !IsFuseMount(folder_);
}

}  // namespace tarnbeck::testing
