// A PulseAudio server of a test's own: a sound device that plays in real time without sound
// hardware. Its only sink takes 16-bit little-endian frames at one rate and channel count, plays
// them at the pace of the system clock and writes what it played to a FIFO that the test reads.
// Everything the server reads or writes (socket, runtime and state folders, cookie, log) is in the
// test's folder, and it is given no session bus: the user's own sound setup is not touched.
#pragma once

#include <memory>
#include <string>

namespace tarnbeck::testing {

// True when the pulseaudio program is in PATH.
bool PulseAudioInstalled();
// True when alsa-lib can load its "pulse" PCM plugin (libasound2-plugins on Debian).
bool AlsaPulsePluginInstalled();

class PulseSoundServer {
 public:
  // Starts a server whose files are in the existing folder `dir` (nothing else may use it) and
  // returns once it accepts clients; nullptr with the reason and the server's log in `error` when
  // it cannot be started.
  static std::unique_ptr<PulseSoundServer> Start(const std::string& dir, unsigned rate,
                                                 unsigned channels, std::string& error);
  // Stops the server and waits until it has exited.
  ~PulseSoundServer();
  PulseSoundServer(const PulseSoundServer&) = delete;
  PulseSoundServer& operator=(const PulseSoundServer&) = delete;

  // An ALSA PCM definition, `{ ... }`, of a device that plays on this server.
  std::string AlsaPcmDefinition() const;
  // A PulseAudio client configuration for this server (for PULSE_CLIENTCONFIG): it never starts a
  // server of its own and keeps its cookie in the server's folder.
  const std::string& client_config_path() const { return client_config_path_; }

  // The bytes the sink has played since the last call, silence included (the sink plays silence
  // when no stream plays). Does not block. The FIFO holds about 6 s of sound at 44.1 kHz stereo;
  // what the sink plays while it is full is lost.
  std::string TakePlayed();

 private:
  PulseSoundServer() = default;

  std::string dir_;
  std::string client_config_path_;
  int fifo_fd_ = -1;    // the read end of the sink's FIFO
  int server_fd_ = -1;  // a pidfd of the server process
};

}  // namespace tarnbeck::testing
