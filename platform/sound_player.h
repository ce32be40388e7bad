// Plays a notification sound.
#pragma once

#include <string>

namespace tarnbeck::platform {

// Why a sound cannot be played.
enum class SoundFault {
  kNone,       // it can be played
  kNoFile,     // no file of that name (or not a file)
  kNotASound,  // a file the player cannot read as a sound
  kNoDevice,   // no sound device takes it
};

class SoundPlayer {
 public:
  virtual ~SoundPlayer() = default;
  // Plays the sound file `path` to its end and returns then. A missing or unplayable file, or no
  // sound device, is silence: the call returns at once and reports nothing. Thread-safe.
  virtual void PlayToEnd(const std::string& path) = 0;
  // Whether `path` could be played now, and if not why: the file is read as a sound and the
  // device is opened for it, for a moment, without waiting for a device another program holds.
  // Returns at once; plays nothing. Thread-safe.
  virtual SoundFault Check(const std::string& path) = 0;
};

// Plays nothing, and says so: for the terminal front end and until a sound device is bound.
class SilentSoundPlayer final : public SoundPlayer {
 public:
  void PlayToEnd(const std::string&) override {}
  SoundFault Check(const std::string&) override { return SoundFault::kNoDevice; }
};

}  // namespace tarnbeck::platform
