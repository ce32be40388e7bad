// The Windows sound player (PlaySoundW) under Wine, on real files: what cannot be played is told
// apart and is silence; a real WAV sound is played to its end, or is reported as having no device
// when the system has no output for it.

#include <windows.h>
// After windows.h:
#include <gtest/gtest.h>
#include <mmsystem.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/sound_player.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_files.h"

namespace tarnbeck::platform {
namespace {

void AppendLittleEndian(std::string& out, std::uint32_t value, int byte_count) {
  for (int i = 0; i < byte_count; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A 16-bit mono PCM WAV file of `frames` frames of a tone, its header written by hand.
std::string WavFile(std::uint32_t rate, std::uint32_t frames) {
  std::string data;
  for (std::uint32_t i = 0; i < frames; ++i) AppendLittleEndian(data, (i % 64) * 512, 2);
  std::string wav = "RIFF";
  AppendLittleEndian(wav, 36 + static_cast<std::uint32_t>(data.size()), 4);
  wav += "WAVEfmt ";
  AppendLittleEndian(wav, 16, 4);
  AppendLittleEndian(wav, 1, 2);  // PCM
  AppendLittleEndian(wav, 1, 2);  // mono
  AppendLittleEndian(wav, rate, 4);
  AppendLittleEndian(wav, rate * 2, 4);
  AppendLittleEndian(wav, 2, 2);
  AppendLittleEndian(wav, 16, 2);
  wav += "data";
  AppendLittleEndian(wav, static_cast<std::uint32_t>(data.size()), 4);
  return wav + data;
}

TEST(Win32SoundPlayer, CheckSaysWhyASoundCannotBePlayed) {
  testing::TempDir dir;
  testing::WriteFile(dir.Path("notes.txt"), "not a sound at all, just text");
  testing::WriteFile(dir.Path("cut.wav"), WavFile(8000, 100).substr(0, 30));
  const struct {
    std::string path;
    SoundFault fault;
  } cases[] = {
      {dir.Path("missing.wav"), SoundFault::kNoFile},
      {dir.path(), SoundFault::kNoFile},
      {dir.Path("notes.txt"), SoundFault::kNotASound},
      {dir.Path("cut.wav"), SoundFault::kNotASound},
  };
  const std::unique_ptr<SoundPlayer> player = MakeSystemSoundPlayer();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(player->Check(c.path), c.fault);
    player->PlayToEnd(c.path);  // silence: returns
  }
}

// A real sound: with an output device it plays for its whole length before the call returns;
// with none (Wine's prefix without a sound server) Check says so and the call is silence. CTest
// runs it both ways: on its own, and with a private PulseAudio server (sound_under_wine.sh).
TEST(Win32SoundPlayer, ARealSoundPlaysToItsEndOrHasNoDevice) {
  testing::TempDir dir;
  const std::string sound = dir.Path("Звук 1.wav");
  testing::WriteFile(sound, WavFile(8000, 4800));  // 0.6 s
  const std::unique_ptr<SoundPlayer> player = MakeSystemSoundPlayer();
  const bool device = waveOutGetNumDevs() > 0;
  RecordProperty("output_devices", static_cast<int>(waveOutGetNumDevs()));
  EXPECT_EQ(player->Check(sound), device ? SoundFault::kNone : SoundFault::kNoDevice);
  const auto start = std::chrono::steady_clock::now();
  player->PlayToEnd(sound);
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  RecordProperty("play_ms", static_cast<int>(elapsed.count()));
  if (device) {
    EXPECT_GE(elapsed.count(), 500) << "ms: the call returned before the sound ended";
  }
}

}  // namespace
}  // namespace tarnbeck::platform
