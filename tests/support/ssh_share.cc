/*
 * Starts an sshd and an sshfs mount as child processes, finds the server's processes through
 * /proc, and ends them all. Start runs once, from the constructor. It checks, then makes the
 * folders, the keys and a configuration for a free loopback port. It then waits for the server to
 * accept and for the mount to appear, both under one deadline. StopServer records every process it
 * stops, so that ResumeServer and the destructor still reach those whose parent has died.
 */
#include "tests/support/ssh_share.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/test_files.h"

namespace tarnbeck::testing {
namespace {

// Compared with statfs's f_type to tell when sshfs has mounted.
constexpr long kFuseMagic = 0x65735546;
constexpr auto kPatience = std::chrono::seconds(30);

// A port on 127.0.0.1 that nothing listens on now.
int FreePort() {
  // Binding port 0 makes the kernel choose a free port, which getsockname reads back; 0 is
  // returned when any step fails.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  close(fd);
  return port;
}

bool Accepts(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  close(fd);
  return ok;
}

bool IsFuseMount(const std::string& path) {
  struct statfs info {};
  return statfs(path.c_str(), &info) == 0 && info.f_type == kFuseMagic;
}

// The parent and the command line of a process; empty command line when it is gone.
std::pair<pid_t, std::string> ProcessInfo(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The command name sits in parentheses and may hold spaces or ')', so parsing starts after the
  // last ')'. For "42 (sshd) S 1 ...", close+2 leaves "S 1 ...", which gives state S and parent 1.
  const std::size_t close = text.rfind(')');
  pid_t parent = 0;
  if (close != std::string::npos) {
    std::istringstream rest(text.substr(close + 2));
    char state = 0;
    rest >> state >> parent;
  }
  std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline");
  std::string command;
  // Only the first NUL-terminated argument is read; the "sshd:" checks compare against it.
  std::getline(cmdline, command, '\0');
  return {parent, command};
}

}  // namespace

SshShare::SshShare(std::string shared, std::string mount_point, std::string work)
    : shared_(std::move(shared)), mount_point_(std::move(mount_point)), work_(std::move(work)) {
  ready_ = Start();
}

SshShare::~SshShare() {
  if (stopped_) ResumeServer();
  if (sshfs_) {
    // Lazily: a share that no longer answers must not hold the test.
    ChildProcess unmount({"umount", "-l", mount_point_});
    (void)unmount.Wait();
    sshfs_->Signal(SIGTERM);
    (void)sshfs_->Wait();
  }
  if (server_) {
    // Only the listener's descendants are killed here; the listener itself is not signalled.
    for (pid_t pid : Descendants(server_->pid())) kill(pid, SIGKILL);
    for (pid_t pid : stopped_pids_) {
      // A recorded pid may since belong to another process, so only one whose command still starts
      // with "sshd:" is killed.
      if (ProcessInfo(pid).second.starts_with("sshd:")) kill(pid, SIGKILL);
    }
  }
  server_.reset();
}

bool SshShare::Fail(std::string why) {
  failure_ = std::move(why);
  return false;
}

bool SshShare::Start() {
  if (geteuid() != 0) return Fail("mounting a share needs root");
  if (access("/dev/fuse", R_OK | W_OK) != 0) return Fail("no /dev/fuse");
  for (const char* program : {"/usr/sbin/sshd", "/usr/bin/sshfs", "/usr/bin/ssh-keygen"}) {
    if (access(program, X_OK) != 0) return Fail(std::string("no ") + program);
  }
  std::error_code error;
  for (const std::string& folder : {shared_, mount_point_, work_, std::string("/run/sshd")}) {
    std::filesystem::create_directories(folder, error);
  }
  const std::string host_key = work_ + "/host_key";
  const std::string user_key = work_ + "/user_key";
  for (const std::string& key : {host_key, user_key}) {
    // -N "" makes keys without a passphrase, which sshfs needs under BatchMode=yes, since it will
    // not prompt.
    ChildProcess keygen({"/usr/bin/ssh-keygen", "-q", "-N", "", "-t", "ed25519", "-f", key});
    if (!keygen.Wait().Exited(0)) return Fail("ssh-keygen failed: " + keygen.Stderr());
  }
  // The user's public key becomes the one key in the file that AuthorizedKeysFile names below.
  std::filesystem::copy_file(user_key + ".pub", work_ + "/authorized_keys", error);
  port_ = FreePort();
  if (port_ == 0) return Fail("no free port on 127.0.0.1");
  const std::string config = work_ + "/sshd_config";
  // Key logins only, for root, on the loopback port chosen above; sftp runs inside sshd, and that
  // is what sshfs talks to.
  WriteFile(config, "Port " + std::to_string(port_) + "\nListenAddress 127.0.0.1\nHostKey " +
                        host_key + "\nAuthorizedKeysFile " + work_ +
                        "/authorized_keys\nPasswordAuthentication no\n"
                        "KbdInteractiveAuthentication no\nPermitRootLogin prohibit-password\n"
                        "StrictModes no\nUsePAM no\nSubsystem sftp internal-sftp\nPidFile " +
                        work_ + "/sshd.pid\n");
  // -D keeps sshd in the foreground, so server_ is the listener itself and its descendants are the
  // sessions; -E sends the log to the file read when it ends early.
  server_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{"/usr/sbin/sshd", "-D", "-f", config, "-E", work_ + "/sshd.log"});
  // One deadline covers both waits, so the mount gets only what is left after the server began
  // listening.
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!Accepts(port_)) {
    if (server_->HasEnded()) return Fail("sshd ended: " + ReadFile(work_ + "/sshd.log"));
    if (std::chrono::steady_clock::now() > deadline) return Fail("sshd did not listen");
    std::this_thread::yield();
  }
  // -f keeps sshfs in the foreground as sshfs_; the fresh host key is accepted without a
  // known-hosts file.
  sshfs_ = std::make_unique<ChildProcess>(std::vector<std::string>{
      "/usr/bin/sshfs", "-f", "-o",
      "reconnect,BatchMode=yes,IdentityFile=" + user_key +
          ",StrictHostKeyChecking=no,UserKnownHostsFile=/dev/null,port=" + std::to_string(port_) +
          ",ServerAliveInterval=2,ServerAliveCountMax=2,ConnectTimeout=3",
      "root@127.0.0.1:" + shared_, mount_point_});
  while (!IsFuseMount(mount_point_)) {
    if (sshfs_->HasEnded()) {
      const std::string why = sshfs_->Stderr();
      // Reset, so that the destructor neither unmounts nor signals an sshfs that has already
      // ended.
      sshfs_.reset();
      return Fail("sshfs ended: " + why);
    }
    if (std::chrono::steady_clock::now() > deadline) return Fail("sshfs did not mount");
    std::this_thread::yield();
  }
  return true;
}

std::vector<pid_t> SshShare::ChildrenOf(pid_t parent) {
  std::vector<pid_t> children;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return children;
  while (const dirent* entry = readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atol(entry->d_name));
    // A process gone meanwhile reads as parent 0 and so matches no real parent.
    if (pid > 0 && ProcessInfo(pid).first == parent) children.push_back(pid);
  }
  closedir(proc);
  return children;
}

std::vector<pid_t> SshShare::Descendants(pid_t root) {
  std::vector<pid_t> found;
  std::vector<pid_t> parents{root};
  while (!parents.empty()) {
    const pid_t parent = parents.back();
    parents.pop_back();
    for (pid_t child : ChildrenOf(parent)) {
      found.push_back(child);
      parents.push_back(child);
    }
  }
  return found;
}

bool SshShare::CutConnection() {
  if (!server_) return false;
  // Below the listener: the session's monitor and "sshd: root@notty", which carries the
  // connection (how deep depends on the build's privilege separation).
  bool cut = false;
  for (pid_t pid : Descendants(server_->pid())) {
    if (ProcessInfo(pid).second.starts_with("sshd: root@notty")) {
      cut = kill(pid, SIGKILL) == 0 || cut;
    }
  }
  return cut;
}

void SshShare::StopServer() {
  if (!server_) return;
  // The listener is stopped first, so that it forks no new session while its descendants are being
  // stopped.
  kill(server_->pid(), SIGSTOP);
  for (pid_t pid : Descendants(server_->pid())) {
    kill(pid, SIGSTOP);
    // The list grows with each call and is never cleared, so the destructor checks every pid ever
    // stopped.
    stopped_pids_.push_back(pid);
  }
  stopped_ = true;
}

void SshShare::ResumeServer() {
  if (!server_) return;
  kill(server_->pid(), SIGCONT);
  // Also those whose parent died meanwhile (a session's sftp server, once its session was cut).
  for (pid_t pid : stopped_pids_) kill(pid, SIGCONT);
  for (pid_t pid : Descendants(server_->pid())) kill(pid, SIGCONT);
  stopped_ = false;
}

}  // namespace tarnbeck::testing
