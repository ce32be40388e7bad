// The system's notification-sound player: ALSA's "default" device, fed by libsndfile (WAV, FLAC,
// Ogg and the other formats it reads). Built as its own library, tarnbeck_sound, so that a front
// end without sound does not need ALSA.
#pragma once

#include <memory>

#include "platform/sound_player.h"

namespace tarnbeck::platform {

// A player whose PlayToEnd plays the file on ALSA's "default" PCM and returns when the device has
// played it out. A missing file, a file libsndfile cannot read, or a default device that cannot be
// opened or set to the file's channels and rate is silence: the call returns at once. Check tells
// those three apart, opening the device without waiting for it.
// Each call also sets alsa-lib's error handler, which is process-wide, to one that discards the
// messages, so that nothing is printed on stderr. Call it before the threads that play sounds
// start.
std::unique_ptr<SoundPlayer> MakeSystemSoundPlayer();

}  // namespace tarnbeck::platform
