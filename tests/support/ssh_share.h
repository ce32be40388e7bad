// A real network share for tests: an sshd of the test's own on 127.0.0.1 (its own host and user
// keys, made by ssh-keygen), and a folder of the test's mounted from it with sshfs -o reconnect,
// the way a user mounts a share, with timeouts (a dead connection is given up after about 6 s, a
// connection attempt after 3 s): without them a call on a share whose server stopped answering,
// even the close of its file at the end of the process, waits in the kernel for as long as the
// server does not answer. The share's connection can be cut (the session's sshd process
// killed) and its server stopped and let go on. Needs root, sshd, sshfs and /dev/fuse; where one
// is missing, ready() is false and failure() says why, for the skip message.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace tarnbeck::testing {

class SshShare {
 public:
  // Serves `shared` (a folder, made when missing) and mounts it on `mount_point` (made when
  // missing); `work` (made when missing) holds the keys, the configuration and the server's log.
  SshShare(std::string shared, std::string mount_point, std::string work);
  // Lets a stopped server go on, unmounts (lazily, so that a hung share never holds the test),
  // and ends sshfs and the server.
  ~SshShare();
  SshShare(const SshShare&) = delete;
  SshShare& operator=(const SshShare&) = delete;

  bool ready() const { return ready_; }
  const std::string& failure() const { return failure_; }
  const std::string& mount_point() const { return mount_point_; }
  const std::string& shared() const { return shared_; }

  // Kills the sshd process of the mount's session, as a dropped connection would end it; sshfs
  // connects again on the next call. True when there was one to kill.
  bool CutConnection();
  // Stops (SIGSTOP) every process of the server, so that the share stops answering; Resume lets
  // them go on.
  void StopServer();
  void ResumeServer();

 private:
  bool Fail(std::string why);
  bool Start();
  // The processes whose parent is `parent`.
  static std::vector<pid_t> ChildrenOf(pid_t parent);
  // Every process below `root`: its children, theirs, and so on.
  static std::vector<pid_t> Descendants(pid_t root);

  std::string shared_;
  std::string mount_point_;
  std::string work_;
  bool ready_ = false;
  std::string failure_;
  int port_ = 0;
  std::unique_ptr<ChildProcess> server_;
  std::unique_ptr<ChildProcess> sshfs_;
  bool stopped_ = false;
  std::vector<pid_t> stopped_pids_;  // every process StopServer stopped
};

}  // namespace tarnbeck::testing
