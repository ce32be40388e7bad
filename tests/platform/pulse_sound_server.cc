#include "tests/platform/pulse_sound_server.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/test_files.h"

namespace tarnbeck::testing {
namespace {

// What the sink's FIFO is made to hold: about 6 s of 16-bit stereo at 44.1 kHz.
constexpr int kFifoBytes = 1 << 20;
// How long a server has to exit once asked to, and again once killed.
constexpr int kExitMilliseconds = 10'000;
constexpr const char* kSinkName = "tarnbeck_test_sink";

// Through syscall(2): glibc 2.36's <sys/pidfd.h> cannot be included from C++.
int PidfdOpen(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }
void PidfdSendSignal(int pidfd, int signal) {
  syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0);
}

std::string ErrnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

std::string ReadIfPresent(const std::string& path) {
  return FileSize(path) < 0 ? std::string() : ReadFile(path);
}

std::string PathVariable() {
  const char* path = std::getenv("PATH");
  return path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
}

}  // namespace

bool PulseAudioInstalled() {
  const std::string path = PathVariable();
  for (std::size_t start = 0;;) {
    const std::size_t end = path.find(':', start);
    std::string dir = path.substr(start, end == std::string::npos ? end : end - start);
    if (dir.empty()) dir = ".";
    if (access((dir + "/pulseaudio").c_str(), X_OK) == 0) return true;
    if (end == std::string::npos) return false;
    start = end + 1;
  }
}

bool AlsaPulsePluginInstalled() {
  // A bare name is looked up in alsa-lib's own plugin folder, as for a PCM of that type.
  char error[256] = "";
  void* plugin = snd_dlopen("libasound_module_pcm_pulse.so", RTLD_NOW, error, sizeof error);
  if (plugin == nullptr) return false;
  snd_dlclose(plugin);
  return true;
}

std::unique_ptr<PulseSoundServer> PulseSoundServer::Start(const std::string& dir, unsigned rate,
                                                          unsigned channels, std::string& error) {
  std::unique_ptr<PulseSoundServer> server(new PulseSoundServer);
  server->dir_ = dir;

  // The FIFO is made and opened here, before the sink writes to it, so that nothing the sink
  // plays is lost to a FIFO with no reader. The sink opens it for reading and writing itself, so
  // neither open blocks.
  const std::string fifo = dir + "/sink.fifo";
  if (mkfifo(fifo.c_str(), 0600) != 0) {
    error = ErrnoText("mkfifo " + fifo);
    return nullptr;
  }
  server->fifo_fd_ = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (server->fifo_fd_ < 0) {
    error = ErrnoText("open " + fifo);
    return nullptr;
  }
  const int fifo_bytes = fcntl(server->fifo_fd_, F_SETPIPE_SZ, kFifoBytes);
  if (fifo_bytes < kFifoBytes) {
    error = fifo_bytes < 0 ? ErrnoText("F_SETPIPE_SZ")
                           : "the FIFO holds only " + std::to_string(fifo_bytes) + " bytes";
    return nullptr;
  }

  // No module but the socket and the sink, and a line that fails fails the start (.fail). The
  // sink writes when the system clock says the frames are due, not when the FIFO takes them, so
  // it plays in real time.
  const std::string socket_module =
      "load-module module-native-protocol-unix auth-anonymous=1 socket=\"" + dir + "/native\"\n";
  const std::string sink_module =
      "load-module module-pipe-sink sink_name=" + std::string(kSinkName) + " file=\"" + fifo +
      "\" format=s16le rate=" + std::to_string(rate) + " channels=" + std::to_string(channels) +
      " use_system_clock_for_timing=yes\n";
  const std::string script = dir + "/server.pa";
  WriteFile(script, ".fail\n" + socket_module + sink_module);
  server->client_config_path_ = dir + "/client.conf";
  WriteFile(server->client_config_path_, "autospawn = no\ncookie-file = " + dir + "/cookie\n");

  const std::vector<std::string> environment = {
      "PATH=" + PathVariable(),
      "HOME=" + dir,
      "XDG_CONFIG_HOME=" + dir + "/config",
      "XDG_RUNTIME_DIR=" + dir,
      "PULSE_RUNTIME_PATH=" + dir + "/runtime",
      "PULSE_STATE_PATH=" + dir + "/state",
      // A bus that does not exist: the server must not announce itself on the user's desktop.
      "DBUS_SESSION_BUS_ADDRESS=unix:path=" + dir + "/no-bus",
      "DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + dir + "/no-bus",
  };
  const std::vector<std::string> argv = {
      "pulseaudio",
      // The starting process exits once the daemon has loaded the script and listens, or has
      // failed to: its exit is the signal that the server is ready.
      "--daemonize=yes",
      "--use-pid-file=yes",
      "--realtime=no",
      "--high-priority=no",
      // A server left behind by a test that died ends by itself after a minute without clients.
      "--exit-idle-time=60",
      "--log-target=file:" + dir + "/server.log",
      "-n",
      "-F",
      script,
  };
  ExitStatus status;
  std::string output;
  try {
    ChildProcess start(argv, environment);
    status = start.Wait();
    output = start.Stdout() + start.Stderr();
  } catch (const std::exception& failure) {
    error = failure.what();
    return nullptr;
  }
  if (!status.Exited(0)) {
    error = "pulseaudio did not start (" + Describe(status) + ")\n" + output +
            ReadIfPresent(dir + "/server.log");
    return nullptr;
  }

  const std::string pid_text = ReadIfPresent(dir + "/runtime/pid");
  const long pid = std::strtol(pid_text.c_str(), nullptr, 10);
  if (pid <= 0) {
    error = "no pid in pulseaudio's pid file: '" + pid_text + "'";
    return nullptr;
  }
  server->server_fd_ = PidfdOpen(static_cast<pid_t>(pid));
  if (server->server_fd_ < 0) {
    error = ErrnoText("pidfd_open " + std::to_string(pid));
    return nullptr;
  }
  return server;
}

PulseSoundServer::~PulseSoundServer() {
  if (server_fd_ >= 0) {
    // The pidfd turns readable when the process has exited.
    pollfd exited{.fd = server_fd_, .events = POLLIN, .revents = 0};
    PidfdSendSignal(server_fd_, SIGTERM);
    if (poll(&exited, 1, kExitMilliseconds) <= 0) {
      PidfdSendSignal(server_fd_, SIGKILL);
      poll(&exited, 1, kExitMilliseconds);
    }
    close(server_fd_);
  }
  if (fifo_fd_ >= 0) close(fifo_fd_);
}

std::string PulseSoundServer::AlsaPcmDefinition() const {
  return std::string("{ type pulse  server \"unix:") + dir_ + "/native\"  device \"" + kSinkName +
         "\" }";
}

std::string PulseSoundServer::TakePlayed() {
  std::string played;
  char buffer[65536];
  for (;;) {
    const ssize_t count = read(fifo_fd_, buffer, sizeof buffer);
    if (count > 0) {
      played.append(buffer, static_cast<std::size_t>(count));
    } else if (count < 0 && errno == EINTR) {
      continue;
    } else {
      return played;  // EAGAIN: all there is for now
    }
  }
}

}  // namespace tarnbeck::testing
