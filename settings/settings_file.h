// The settings file: the four job options, the language, the notification sound and, when the
// user wants it, the unfinished job, carried from one run to the next.
//
// Sections "Files" (Source, Destination) and "Options" (Language, Sound, SaveNotComplete,
// DeleteComplete, Verify, ExitOnEnd). Read once at start-up, written at every close of the window.
#pragma once

#include <string>

#include "platform/file_system.h"
#include "settings/app_context.h"

namespace tarnbeck::settings {

// A settings file larger than this is not read: the built-in values stand.
inline constexpr std::int64_t kMaxSettingsFileBytes = 1 << 20;

// Where the settings file is: beside the executable, named like it with ".ini" in place of its
// extension, when that folder is writable or the file already exists there; otherwise
// tarnbeck/tarnbeck.ini in the user's configuration folder.
std::string SettingsFilePath(const platform::FileSystem& fs);

// Sets the source list, the destination and sound boxes, the language and the four option boxes
// from the settings file, each key with the current value as its default; nothing when there is
// no file. A sound that names no existing file is dropped. Window's thread.
void LoadSettings(AppContext& app);

// Stops a running job (its threads end, its files are closed), then writes every key. The file is
// replaced whole and at once, so a failure or a crash leaves the previous file intact; a file that
// cannot be written is not reported, and the close goes on. An existing file that cannot be read
// (or is too large to be a settings file) is left as it is. Window's thread.
void SaveSettings(AppContext& app);

// A source list text that starts with a drive letter and a colon not followed by a separator
// ("D:file.txt") gets a separator after the colon; every other text is returned unchanged. For
// systems with drive letters only: on POSIX "D:file.txt" is a plain name.
std::string DriveFixUp(std::string text, char separator);

}  // namespace tarnbeck::settings
