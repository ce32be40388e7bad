#include "platform/win32/sound_player.h"

#include <windows.h>
// After windows.h:
#include <mmsystem.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "platform/win32/wide.h"

namespace tarnbeck::platform {
namespace {

// A notification sound is short; a larger file is not taken for one (and not read whole).
constexpr std::int64_t kLargestSound = std::int64_t{64} << 20;

std::uint32_t LittleEndian32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) {
    value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

// The file's bytes; nullopt when it cannot be read or is too large for a sound.
std::optional<std::string> ReadWhole(const std::string& path) {
  HANDLE file = CreateFileW(win32::SystemName(path).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<std::string> bytes;
  LARGE_INTEGER size{};
  if (GetFileSizeEx(file, &size) && size.QuadPart <= kLargestSound) {
    std::string read(static_cast<std::size_t>(size.QuadPart), '\0');
    DWORD got = 0;
    if (ReadFile(file, read.data(), static_cast<DWORD>(read.size()), &got, nullptr) &&
        got == read.size()) {
      bytes = std::move(read);
    }
  }
  CloseHandle(file);
  return bytes;
}

// The format of the WAV sound `bytes` (a RIFF WAVE with a format chunk, then a data chunk), as a
// WAVEFORMATEX with room for the extensible form's tail; nullopt when it is not one.
std::optional<std::string> WaveFormat(const std::string& bytes) {
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
    return std::nullopt;
  }
  std::optional<std::string> format;
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::uint32_t length = LittleEndian32(bytes, at + 4);
    if (length > bytes.size() - at - 8) {
      // A data chunk may be cut short (a file still being written); any other chunk may not.
      if (bytes.compare(at, 4, "data") != 0) return std::nullopt;
    }
    if (bytes.compare(at, 4, "fmt ") == 0 && length >= 16) {
      format = bytes.substr(at + 8, length);
      // A plain PCM chunk of 16 bytes has no cbSize: it is zero.
      if (format->size() < sizeof(WAVEFORMATEX)) format->resize(sizeof(WAVEFORMATEX), '\0');
    } else if (bytes.compare(at, 4, "data") == 0) {
      return format;  // the format comes before the data, or there is none
    }
    at += 8 + std::size_t{length} + (length & 1);  // chunks are padded to even lengths
  }
  return std::nullopt;  // no data
}

class PlaySoundPlayer final : public SoundPlayer {
 public:
  void PlayToEnd(const std::string& path) override {
    // From memory: PlaySoundW opens a file by name through the multimedia I/O calls, which take
    // the ANSI code page's names of at most 128 characters; the program reads any name.
    const std::optional<std::string> sound = ReadWhole(path);
    if (!sound || !WaveFormat(*sound)) return;
    // One at a time: PlaySoundW would cut a sound short for the next one.
    const std::lock_guard lock(playing_);
    PlaySoundW(reinterpret_cast<LPCWSTR>(sound->data()), nullptr,
               SND_MEMORY | SND_SYNC | SND_NODEFAULT);
  }

  SoundFault Check(const std::string& path) override {
    const std::wstring name = win32::SystemName(path);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return SoundFault::kNoFile;
    }
    const std::optional<std::string> sound = ReadWhole(path);
    const std::optional<std::string> format = sound ? WaveFormat(*sound) : std::nullopt;
    if (!format) return SoundFault::kNotASound;
    // Asked of the device without opening it: Check neither plays nor waits.
    if (waveOutGetNumDevs() == 0 ||
        waveOutOpen(nullptr, WAVE_MAPPER, reinterpret_cast<const WAVEFORMATEX*>(format->data()), 0,
                    0, WAVE_FORMAT_QUERY) != MMSYSERR_NOERROR) {
      return SoundFault::kNoDevice;
    }
    return SoundFault::kNone;
  }

 private:
  std::mutex playing_;
};

}  // namespace

std::unique_ptr<SoundPlayer> MakeSystemSoundPlayer() { return std::make_unique<PlaySoundPlayer>(); }

}  // namespace tarnbeck::platform
