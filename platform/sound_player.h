// Plays a notification sound.
#pragma once

#include <string>

namespace tarnbeck::platform {

class SoundPlayer {
 public:
  virtual ~SoundPlayer() = default;
  // Plays the sound file `path` to its end and returns then. A missing or unplayable file, or no
  // sound device, is silence: the call returns at once and reports nothing. Thread-safe.
  virtual void PlayToEnd(const std::string& path) = 0;
};

// Plays nothing; for the terminal front end and until a sound device is bound.
class SilentSoundPlayer final : public SoundPlayer {
 public:
  void PlayToEnd(const std::string&) override {}
};

}  // namespace tarnbeck::platform
