// The system sound player, against a private ALSA configuration: the "default" device converts
// what it is given to S16_LE and records it in a WAV file (playing it to a null device), so a test
// can compare what was played, and at which rate and channel count, with what the sound file
// holds, without sound hardware. The conversion makes a wrong sample format show: the recorded
// bytes equal the file's samples only when the player declared the format its data is in. One
// test plays on a private PulseAudio server instead, whose sink plays in real time.
#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/alsa_sound_player.h"
#include "tests/platform/pulse_sound_server.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_files.h"

// libpulse, which alsa-lib's pulse plugin loads, hands work to its own threads through atomics
// that ThreadSanitizer does not see, as libpulse is not built with it; builds with it are told to
// leave the races it then reports in libpulse alone.
extern "C" const char* __tsan_default_suppressions() { return "race:libpulse\n"; }

namespace tarnbeck::platform {
namespace {

using testing::AlsaPulsePluginInstalled;
using testing::FileSize;
using testing::PulseAudioInstalled;
using testing::PulseSoundServer;
using testing::RandomBytes;
using testing::ReadFile;
using testing::ScopedEnv;
using testing::TempDir;
using testing::WriteFile;

// `samples` as 16-bit little-endian bytes: the layout of a WAV's data and of S16_LE frames.
std::string LittleEndianBytes(const std::vector<std::int16_t>& samples) {
  std::string bytes;
  for (const std::int16_t sample : samples) {
    const auto bits = static_cast<std::uint16_t>(sample);
    bytes += static_cast<char>(bits & 0xFF);
    bytes += static_cast<char>(bits >> 8);
  }
  return bytes;
}

void AppendLittleEndian(std::string& out, std::uint32_t value, int byte_count) {
  for (int i = 0; i < byte_count; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A canonical 16-bit PCM WAV file, header written by hand (so libsndfile is not its own judge).
std::string WavFile(std::uint32_t rate, std::uint16_t channels,
                    const std::vector<std::int16_t>& samples) {
  const std::string data = LittleEndianBytes(samples);
  const auto data_size = static_cast<std::uint32_t>(data.size());
  std::string wav = "RIFF";
  AppendLittleEndian(wav, 36 + data_size, 4);
  wav += "WAVEfmt ";
  AppendLittleEndian(wav, 16, 4);  // fmt chunk size
  AppendLittleEndian(wav, 1, 2);   // PCM
  AppendLittleEndian(wav, channels, 2);
  AppendLittleEndian(wav, rate, 4);
  AppendLittleEndian(wav, rate * channels * 2u, 4);  // bytes a second
  AppendLittleEndian(wav, channels * 2u, 2);         // bytes a frame
  AppendLittleEndian(wav, 16, 2);                    // bits a sample
  wav += "data";
  AppendLittleEndian(wav, data_size, 4);
  return wav + data;
}

// `frames` frames of `channels` samples that differ from frame to frame and channel to channel
// and include both extremes.
std::vector<std::int16_t> TestSamples(int frames, int channels) {
  std::vector<std::int16_t> samples;
  for (int frame = 0; frame < frames; ++frame) {
    for (int channel = 0; channel < channels; ++channel) {
      const int value = (frame * 7919 + channel * 12345) % 65536 - 32768;
      samples.push_back(static_cast<std::int16_t>(value));
    }
  }
  if (!samples.empty()) samples.front() = INT16_MIN;
  if (samples.size() > 1) samples.back() = INT16_MAX;
  return samples;
}

// Where two byte strings first differ, instead of printing megabytes of both.
::testing::AssertionResult SameBytes(const std::string& played, const std::string& expected) {
  if (played == expected) return ::testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < played.size() && at < expected.size() && played[at] == expected[at]) ++at;
  return ::testing::AssertionFailure() << "played " << played.size() << " bytes, expected "
                                       << expected.size() << "; first difference at byte " << at;
}

std::uint32_t ReadLittleEndian(const std::string& bytes, std::size_t at, int byte_count) {
  std::uint32_t value = 0;
  for (int i = byte_count - 1; i >= 0; --i) {
    value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

// What the recording device wrote: the WAV header's format and the data chunk.
struct Recording {
  std::uint16_t format_tag = 0;
  std::uint16_t channels = 0;
  std::uint32_t rate = 0;
  std::uint16_t bits = 0;
  std::uint32_t data_size_field = 0;  // the data chunk's size as its header states it
  std::string data;
};

// An absent, empty or headerless file is a recording of nothing.
Recording ParseRecording(const std::string& wav) {
  Recording recording;
  if (wav.size() < 12 || wav.compare(0, 4, "RIFF") != 0 || wav.compare(8, 4, "WAVE") != 0) {
    return recording;
  }
  for (std::size_t at = 12; at + 8 <= wav.size();) {
    const std::string id = wav.substr(at, 4);
    const std::uint32_t size = ReadLittleEndian(wav, at + 4, 4);
    if (id == "fmt " && size >= 16 && at + 8 + 16 <= wav.size()) {
      recording.format_tag = static_cast<std::uint16_t>(ReadLittleEndian(wav, at + 8, 2));
      recording.channels = static_cast<std::uint16_t>(ReadLittleEndian(wav, at + 10, 2));
      recording.rate = ReadLittleEndian(wav, at + 12, 4);
      recording.bits = static_cast<std::uint16_t>(ReadLittleEndian(wav, at + 22, 2));
    } else if (id == "data") {
      recording.data_size_field = size;
      recording.data = wav.substr(at + 8, size);
    }
    at += 8 + std::size_t{size} + (size & 1u);
  }
  return recording;
}

// The recording is the 16-bit PCM `samples` at `rate` with `channels`, and the device was closed
// (alsa-lib writes the data chunk's size when the device is closed).
::testing::AssertionResult IsRecordingOf(const Recording& recording, std::uint32_t rate,
                                         std::uint16_t channels,
                                         const std::vector<std::int16_t>& samples) {
  if (recording.format_tag != 1 || recording.bits != 16 || recording.rate != rate ||
      recording.channels != channels) {
    return ::testing::AssertionFailure()
           << "recorded format " << recording.format_tag << ", " << recording.bits << " bits, "
           << recording.rate << " Hz, " << recording.channels << " channels";
  }
  if (recording.data_size_field != recording.data.size()) {
    return ::testing::AssertionFailure()
           << "data size field " << recording.data_size_field << " for " << recording.data.size()
           << " bytes: the device was not closed";
  }
  return SameBytes(recording.data, LittleEndianBytes(samples));
}

// `sound` is in `played` (what a device played, silence around it included) in one piece.
::testing::AssertionResult PlayedWhole(const std::string& played, const std::string& sound) {
  if (played.find(sound) != std::string::npos) return ::testing::AssertionSuccess();
  // How far the sound got, from where its first frames are.
  const std::size_t start = played.find(sound.substr(0, 64));
  std::size_t length = 0;
  if (start != std::string::npos) {
    while (length < sound.size() && start + length < played.size() &&
           played[start + length] == sound[length]) {
      ++length;
    }
  }
  return ::testing::AssertionFailure() << "the device played " << length << " of the sound's "
                                       << sound.size() << " bytes in one piece";
}

// The process's stderr (fd 2) redirected to a file while the object lives.
class StderrCapture {
 public:
  explicit StderrCapture(std::string path) : path_(std::move(path)) {
    std::fflush(stderr);
    saved_ = dup(2);
    const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (saved_ < 0 || fd < 0 || dup2(fd, 2) < 0) ADD_FAILURE() << "stderr cannot be redirected";
    if (fd >= 0) close(fd);
  }
  ~StderrCapture() { Restore(); }
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

  // Puts stderr back and returns what was written to it meanwhile.
  std::string Finish() {
    Restore();
    return ReadFile(path_);
  }

 private:
  void Restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    saved_ = -1;
  }

  std::string path_;
  int saved_ = -1;
};

class SoundPlayerTest : public ::testing::Test {
 protected:
  ~SoundPlayerTest() override { snd_config_update_free_global(); }

  // Makes `definition` the "default" PCM of this process: the ALSA configuration is this file
  // alone (ALSA_CONFIG_PATH), not the system's, and the cached one is dropped.
  void UseDefaultPcm(const std::string& definition) {
    const std::string config = dir_.Path("asound.conf");
    WriteFile(config, "pcm.!default " + definition + "\n");
    alsa_config_path_.emplace("ALSA_CONFIG_PATH", config);
    snd_config_update_free_global();
  }

  // The default PCM converts every frame played to S16_LE (at the rate and channel count the
  // player set: the null device takes any) and records it in the WAV file played_path().
  void UseRecordingDevice() {
    UseDefaultPcm(
        "{\n"
        "  type plug\n"
        "  slave {\n"
        "    pcm { type file  slave.pcm { type null }  file \"" +
        played_path() +
        "\"  format \"wav\" }\n"
        "    format S16_LE\n"
        "  }\n"
        "}");
  }

  std::string played_path() const { return dir_.Path("played.wav"); }
  // What the device recorded; nothing when it was never opened.
  Recording Played() const {
    return ParseRecording(FileSize(played_path()) < 0 ? "" : ReadFile(played_path()));
  }

  TempDir dir_;
  std::optional<ScopedEnv> alsa_config_path_;
};

TEST_F(SoundPlayerTest, AWavFileIsPlayedFrameForFrame) {
  struct Row {
    std::uint32_t rate;
    std::uint16_t channels;
    int frames;
  };
  // Frame counts around the player's chunk of 4096 frames.
  const Row rows[] = {
      {44100, 2, 10007}, {8000, 1, 1}, {48000, 2, 4096}, {96000, 1, 4097}, {22050, 6, 5000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.rate << " Hz, " << row.channels << " channels, "
                                      << row.frames << " frames");
    UseRecordingDevice();
    const std::vector<std::int16_t> samples = TestSamples(row.frames, row.channels);
    const std::string sound = dir_.Path("sound.wav");
    WriteFile(sound, WavFile(row.rate, row.channels, samples));

    MakeSystemSoundPlayer()->PlayToEnd(sound);

    EXPECT_TRUE(IsRecordingOf(Played(), row.rate, row.channels, samples));
    std::remove(played_path().c_str());
  }
}

TEST_F(SoundPlayerTest, AFlacFileIsPlayedAsItsDecodedSamples) {
  UseRecordingDevice();
  const std::vector<std::int16_t> samples = TestSamples(9000, 2);
  const std::string sound = dir_.Path("sound.flac");
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 2;
  info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(sound.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  ASSERT_EQ(sf_writef_short(file, samples.data(), 9000), 9000);
  ASSERT_EQ(sf_close(file), 0);

  MakeSystemSoundPlayer()->PlayToEnd(sound);

  EXPECT_TRUE(IsRecordingOf(Played(), 44100, 2, samples));  // FLAC is lossless
}

TEST_F(SoundPlayerTest, NothingIsPlayedForAMissingEmptyOrUnreadableFile) {
  UseRecordingDevice();
  WriteFile(dir_.Path("random.wav"), RandomBytes(8192, 7));
  std::string text;
  for (int i = 0; i < 200; ++i) text += "This is not a sound.\n";
  WriteFile(dir_.Path("text.wav"), text);
  WriteFile(dir_.Path("no-frames.wav"), WavFile(44100, 2, {}));
  WriteFile(dir_.Path("header-only.wav"), WavFile(44100, 2, TestSamples(100, 2)).substr(0, 44));
  ASSERT_EQ(mkdir(dir_.Path("folder.wav").c_str(), 0700), 0);

  const std::string names[] = {
      dir_.Path("missing.wav"),   "",
      dir_.Path("random.wav"),    dir_.Path("text.wav"),
      dir_.Path("no-frames.wav"), dir_.Path("header-only.wav"),
      dir_.Path("folder.wav"),
  };
  const std::unique_ptr<SoundPlayer> player = MakeSystemSoundPlayer();
  for (const std::string& name : names) {
    SCOPED_TRACE("'" + name + "'");
    StderrCapture capture(dir_.Path("stderr.txt"));
    player->PlayToEnd(name);
    EXPECT_EQ(capture.Finish(), "");
    EXPECT_EQ(Played().data, "");
  }

  // The same device does record a sound file, so the silence above is the player's.
  const std::vector<std::int16_t> samples = TestSamples(10, 2);
  WriteFile(dir_.Path("sound.wav"), WavFile(44100, 2, samples));
  player->PlayToEnd(dir_.Path("sound.wav"));
  EXPECT_TRUE(IsRecordingOf(Played(), 44100, 2, samples));
}

TEST_F(SoundPlayerTest, NoDeviceIsSilenceAndPrintsNothing) {
  UseDefaultPcm("{ type hw card \"NoSuchTarnbeckCard\" }");
  const std::string sound = dir_.Path("sound.wav");
  WriteFile(sound, WavFile(44100, 2, TestSamples(4410, 2)));

  // With its own error handler, alsa-lib reports this device on stderr when it cannot open it.
  snd_lib_error_set_handler(nullptr);
  {
    StderrCapture capture(dir_.Path("alsa-stderr.txt"));
    snd_pcm_t* pcm = nullptr;
    const int opened = snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0);
    if (opened == 0) snd_pcm_close(pcm);
    const std::string printed = capture.Finish();
    ASSERT_LT(opened, 0) << "the default device opened";
    EXPECT_NE(printed, "");
  }

  const std::unique_ptr<SoundPlayer> player = MakeSystemSoundPlayer();
  StderrCapture capture(dir_.Path("player-stderr.txt"));
  player->PlayToEnd(sound);
  player->PlayToEnd(dir_.Path("missing.wav"));
  EXPECT_EQ(capture.Finish(), "");
}

// Check tells why a sound would not be played, without playing it: no such file (a folder is
// none), not a sound, no device; a sound the device takes is playable, and nothing is recorded.
TEST_F(SoundPlayerTest, CheckSaysWhyASoundCannotBePlayedAndPlaysNothing) {
  UseRecordingDevice();
  const std::string sound = dir_.Path("sound.wav");
  WriteFile(sound, WavFile(44100, 2, TestSamples(100, 2)));
  WriteFile(dir_.Path("text.wav"), "This is not a sound.\n");
  ASSERT_EQ(mkdir(dir_.Path("folder.wav").c_str(), 0700), 0);
  const std::unique_ptr<SoundPlayer> player = MakeSystemSoundPlayer();
  struct Row {
    std::string name;
    SoundFault fault;
  };
  const Row rows[] = {
      {sound, SoundFault::kNone},
      {dir_.Path("missing.wav"), SoundFault::kNoFile},
      {dir_.Path("folder.wav"), SoundFault::kNoFile},
      {"", SoundFault::kNoFile},
      {dir_.Path("text.wav"), SoundFault::kNotASound},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("'" + row.name + "'");
    EXPECT_EQ(player->Check(row.name), row.fault);
  }
  EXPECT_EQ(Played().data, "") << "Check played something";

  UseDefaultPcm("{ type hw card \"NoSuchTarnbeckCard\" }");
  StderrCapture capture(dir_.Path("stderr.txt"));
  EXPECT_EQ(player->Check(sound), SoundFault::kNoDevice);
  EXPECT_EQ(capture.Finish(), "");
}

// The null device under the recording one takes frames as fast as they come. This device plays
// them in real time, as a sound card does, so the time the call takes shows that it waits for the
// sound to be played. The frames are compared where the device played them: closing the device
// drops what it has not played yet, so a call that returned once it had handed the last frames
// over, before they were played, would leave them unplayed.
TEST_F(SoundPlayerTest, TheCallReturnsWhenARealTimeDeviceHasPlayedTheWholeSound) {
  if (!PulseAudioInstalled()) {
    GTEST_SKIP() << "pulseaudio is not installed (tools/setup-debian.sh installs it)";
  }
  if (!AlsaPulsePluginInstalled()) {
    GTEST_SKIP() << "alsa-lib's pulse plugin is not installed (libasound2-plugins; "
                    "tools/setup-debian.sh installs it)";
  }
  const std::string server_dir = dir_.Path("pulse");
  ASSERT_EQ(mkdir(server_dir.c_str(), 0700), 0);
  std::string error;
  const std::unique_ptr<PulseSoundServer> server =
      PulseSoundServer::Start(server_dir, 44100, 2, error);
  ASSERT_NE(server, nullptr) << error;
  UseDefaultPcm(server->AlsaPcmDefinition());
  const ScopedEnv client_config("PULSE_CLIENTCONFIG", server->client_config_path());

  constexpr int kFrames = 26460;  // 0.6 s at 44.1 kHz
  const std::vector<std::int16_t> samples = TestSamples(kFrames, 2);
  const std::string sound = dir_.Path("sound.wav");
  WriteFile(sound, WavFile(44100, 2, samples));
  const std::unique_ptr<SoundPlayer> player = MakeSystemSoundPlayer();
  server->TakePlayed();  // the silence played so far

  StderrCapture capture(dir_.Path("stderr.txt"));
  const auto start = std::chrono::steady_clock::now();
  player->PlayToEnd(sound);
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  EXPECT_EQ(capture.Finish(), "");

  // The device takes 0.6 s to play the sound; the sink plays in blocks of a few milliseconds,
  // so it may finish a little early, never 100 ms early.
  RecordProperty("play_ms", static_cast<int>(elapsed.count()));
  EXPECT_GE(elapsed.count(), 500) << "ms";
  // The last frames too: the call did not close the device while they were still queued.
  EXPECT_TRUE(PlayedWhole(server->TakePlayed(), LittleEndianBytes(samples)));
}

}  // namespace
}  // namespace tarnbeck::platform
