// Where the program's own files lie: a portable copy keeps everything in the folder of its
// executable; an installed program (`cmake --install`, the Debian package) lies in a prefix,
//   <prefix>/bin/tarnbeck, <prefix>/bin/tarnbeck-cli
//   <prefix>/share/tarnbeck/lang/*.lng
// and keeps what it writes in the user's configuration folder, never in <prefix>.
#pragma once

#include <string>

#include "platform/file_system.h"

namespace tarnbeck::settings {

// The language folder of an install prefix, seen from the folder of its executable:
// "<folder>/../share/tarnbeck/lang".
std::string InstalledLanguageFolder(const std::string& executable_folder);

// True when `executable` runs from an install prefix: its folder is named "bin" and the prefix's
// language folder (InstalledLanguageFolder) exists beside it. A copy in a folder of its own, or
// the build's own executables, are portable.
bool RunsInstalled(const platform::FileSystem& fs, const std::string& executable);

}  // namespace tarnbeck::settings
