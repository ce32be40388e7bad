// The settings file: the four job options, the language, the notification sound and, when the
// user wants it, the unfinished job, carried from one run to the next.
//
// Sections "Files" (Source, Destination) and "Options" (Language, Sound, SaveNotComplete,
// DeleteComplete, Verify, ExitOnEnd, WaitForDevice). This file reads and writes values only; what
// they do to the window is the window's business (ui/settings_apply.h).
#pragma once

#include <string>

#include "engine/copy_engine.h"
#include "platform/file_system.h"
#include "platform/status.h"

namespace tarnbeck::settings {

// A settings file larger than this is not read: the built-in values stand. Room for a job of a
// few hundred thousand items; WriteSettings never writes a larger file.
inline constexpr std::int64_t kMaxSettingsFileBytes = std::int64_t{64} << 20;

inline constexpr std::string_view kDefaultLanguage = "Русский";

// Every value the settings file holds.
struct SettingsValues {
  std::string Source;       // the unfinished job's source list (see engine/source_list.h)
  std::string Destination;  // its destination folder
  std::string Language{kDefaultLanguage};
  std::string Sound;
  bool SaveNotComplete = true;
  bool DeleteComplete = true;
  bool Verify = true;
  bool ExitOnEnd = true;
  // How long a file that went away with its device is waited for, in milliseconds (see
  // wait_duration.h for how the file writes it); 0: not at all.
  std::int64_t WaitForDeviceMs = engine::kDefaultDeviceWaitMs;
};

// Where the settings file is. A portable copy keeps it beside the executable, named like it with
// ".ini" in place of its extension, when that folder is writable or the file already exists
// there; otherwise, and always for an installed program (settings/install_layout.h), it is
// tarnbeck.ini in the program's folder (platform::kProgramFolderName) of the user's configuration
// folder: ~/.config/tarnbeck/ on Linux, %APPDATA%\Tarnbeck\ on Windows. Empty for an installed
// program when no configuration folder is known: then nothing is read or written.
std::string SettingsFilePath(const platform::FileSystem& fs);

// Where the copy engine keeps its records of destinations whose file system keeps none with the
// file: "records" in the program's folder of the user's configuration folder; empty when no such
// folder is known.
std::string RecordFolder(const platform::FileSystem& fs);

// Reads the file over `values`: each key the file holds replaces its value, every other value
// stays. False (and `values` unchanged) when there is no file or it cannot be read.
bool ReadSettings(const platform::FileSystem& fs, const std::string& path, SettingsValues& values);

// Writes every value. The file is replaced whole and at once, so a failure or a crash leaves the
// previous file intact; lines of the file that are not ours are kept. An existing file that cannot
// be read (or is too large to be a settings file) is left as it is (kAccessDenied or kTooLarge).
// A missing folder is created.
//
// The file written is never too large to be read back. When the whole text would exceed
// kMaxSettingsFileBytes, the job (Source and Destination) is left out, written empty; when even
// that is too large, the lines that are not ours are dropped too; the options and the language
// are always written (kTooLarge, with nothing written, only for values that alone exceed it).
platform::Status WriteSettings(const platform::FileSystem& fs, const std::string& path,
                               const SettingsValues& values);

// A source list text that starts with a drive letter and a colon not followed by a separator
// ("D:file.txt") gets a separator after the colon; every other text is returned unchanged. For
// systems with drive letters only: on POSIX "D:file.txt" is a plain name.
std::string DriveFixUp(std::string text, char separator);

}  // namespace tarnbeck::settings
