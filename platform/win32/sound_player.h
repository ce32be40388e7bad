// The system's notification-sound player on Windows: PlaySoundW plays WAV files on the default
// output device; Check reads the file's format and asks the device whether it takes it. Built as
// its own library, tarnbeck_sound (winmm), so that a front end without sound does not link it.
#pragma once

#include <memory>

#include "platform/sound_player.h"

namespace tarnbeck::platform {

// A player whose PlayToEnd plays the file with PlaySoundW and returns when it has been played
// (played synchronously; never the system's default sound in its place). The file is read by the
// program and handed over in memory, so that any name plays: PlaySoundW's own opening by name goes
// through the ANSI code page and at most 128 characters. A file over 64 MiB is not a sound. Sounds asked for at the
// same time from several threads play one after the other, each to its end. A missing file, a
// file that is not a WAV sound, or no output device for its format is silence: the call returns
// at once. Check tells those three apart by reading the file's format and asking the device
// whether it takes it, without playing anything.
std::unique_ptr<SoundPlayer> MakeSystemSoundPlayer();

}  // namespace tarnbeck::platform
