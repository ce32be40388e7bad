/*
 * Tells an installed copy from a portable one by layout: the executable's folder is named bin and
 * the language folder reached from it exists.
 */
#include "settings/install_layout.h"

#include "platform/long_path.h"

namespace tarnbeck::settings {

std::string InstalledLanguageFolder(const std::string& executable_folder) {
  const char s = platform::kPathSeparator;
  return executable_folder + s + ".." + s + "share" + s + "tarnbeck" + s + "lang";
}

bool RunsInstalled(const platform::FileSystem& fs, const std::string& executable) {
  const std::string folder = platform::FolderOf(executable);
  const std::size_t last = folder.rfind(platform::kPathSeparator);
  // Case-sensitive: "/usr/bin" matches, "/usr/Bin" does not.
  if (last == std::string::npos || folder.compare(last + 1, std::string::npos, "bin") != 0) {
    return false;
  }
  return fs.DirectoryExists(InstalledLanguageFolder(folder));
}

}  // namespace tarnbeck::settings
