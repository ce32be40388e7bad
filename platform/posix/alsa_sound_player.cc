#include "platform/alsa_sound_player.h"

#include <alsa/asoundlib.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace tarnbeck::platform {
namespace {

// Frames read from the file and handed to the device at a time.
constexpr sf_count_t kChunkFrames = 4096;
// The device buffer asked for; ALSA picks the nearest it can do.
constexpr unsigned kLatencyMicroseconds = 100'000;
// Failed writes in a row after which the device is given up: recovery that does not help must
// not turn into a spin.
constexpr int kMaxFailedWrites = 8;

// alsa-lib prints its errors on stderr unless a handler takes them; sound is never reported.
void DiscardAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

struct SoundFileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};
struct PcmCloser {
  void operator()(snd_pcm_t* pcm) const { snd_pcm_close(pcm); }
};
using SoundFile = std::unique_ptr<SNDFILE, SoundFileCloser>;
using Pcm = std::unique_ptr<snd_pcm_t, PcmCloser>;

// Writes `frames` interleaved frames of `channels` samples each; false when the device fails and
// cannot be recovered.
bool WriteFrames(snd_pcm_t* pcm, const short* samples, snd_pcm_uframes_t frames,
                 std::size_t channels) {
  int failed_writes = 0;
  while (frames > 0) {
    const snd_pcm_sframes_t written = snd_pcm_writei(pcm, samples, frames);
    if (written > 0) {
      failed_writes = 0;
      const auto count = static_cast<snd_pcm_uframes_t>(written);
      samples += count * channels;
      frames -= count;
      continue;
    }
    if (++failed_writes > kMaxFailedWrites) return false;
    // An underrun (-EPIPE) or a suspend (-ESTRPIPE) is recovered; other errors end the sound.
    if (written < 0 && snd_pcm_recover(pcm, static_cast<int>(written), /*silent=*/1) < 0) {
      return false;
    }
  }
  return true;
}

// The sound file `path` opened for reading, with what it holds; null when it is no sound.
SoundFile OpenSound(const std::string& path, SF_INFO& info) {
  info = SF_INFO{};
  SoundFile file(sf_open(path.c_str(), SFM_READ, &info));
  if (!file || info.channels <= 0 || info.samplerate <= 0 || info.frames <= 0) return nullptr;
  return file;
}

// The default device opened and set for the sound `info` describes; null when it cannot be.
Pcm OpenDevice(const SF_INFO& info, int mode) {
  snd_pcm_t* raw_pcm = nullptr;
  if (snd_pcm_open(&raw_pcm, "default", SND_PCM_STREAM_PLAYBACK, mode) < 0) return nullptr;
  Pcm pcm(raw_pcm);
  // The samples are handed over as the machine's `short`, so the format is native-endian S16
  // (S16_LE here). Resampling is allowed where the device cannot do the file's rate.
  if (snd_pcm_set_params(pcm.get(), SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED,
                         static_cast<unsigned>(info.channels),
                         static_cast<unsigned>(info.samplerate), /*soft_resample=*/1,
                         kLatencyMicroseconds) < 0) {
    return nullptr;
  }
  return pcm;
}

class AlsaSoundPlayer final : public SoundPlayer {
 public:
  void PlayToEnd(const std::string& path) override {
    SF_INFO info{};
    SoundFile file = OpenSound(path, info);
    if (!file) return;
    Pcm pcm = OpenDevice(info, /*mode=*/0);
    if (!pcm) return;

    const auto channels = static_cast<std::size_t>(info.channels);
    std::vector<short> chunk(static_cast<std::size_t>(kChunkFrames) * channels);
    for (;;) {
      const sf_count_t read = sf_readf_short(file.get(), chunk.data(), kChunkFrames);
      if (read <= 0) break;
      if (!WriteFrames(pcm.get(), chunk.data(), static_cast<snd_pcm_uframes_t>(read), channels)) {
        return;  // closing drops what is queued
      }
    }
    snd_pcm_drain(pcm.get());  // returns when the device has played the last frame
  }

  SoundFault Check(const std::string& path) override {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return SoundFault::kNoFile;
    SF_INFO info{};
    if (!OpenSound(path, info)) return SoundFault::kNotASound;
    // Not blocking: a device that another program holds is no device for now.
    if (!OpenDevice(info, SND_PCM_NONBLOCK)) return SoundFault::kNoDevice;
    return SoundFault::kNone;
  }
};

}  // namespace

std::unique_ptr<SoundPlayer> MakeSystemSoundPlayer() {
  snd_lib_error_set_handler(&DiscardAlsaMessage);
  return std::make_unique<AlsaSoundPlayer>();
}

}  // namespace tarnbeck::platform
