#include "cli/source_arguments.h"

#include "engine/source_list.h"
#include "platform/long_path.h"
#include "settings/messages.h"

namespace tarnbeck::cli {

std::variant<SourceListText, std::string> MakeSourceList(const platform::FileSystem& fs,
                                                         const std::vector<std::string>& sources) {
  // A CR separates the items of a source list: a name holding one would be read as other names.
  for (const std::string& source : sources) {
    if (source.find(engine::kCR) != std::string::npos) {
      return "a source name holds a carriage return (CR), which cannot be copied: " +
             settings::ShownName(source);
    }
  }
  if (sources.size() == 1) return SourceListText{platform::ExpandLongPath(fs, sources[0]), 1};

  const char separator = platform::kPathSeparator;
  std::string folder;
  std::string names;
  // Every path written as stored on disk: its folder once for all the sources in it (a job of
  // many files looks the folder up once), then each name.
  std::string given_folder;
  std::string stored_folder;
  for (const std::string& source : sources) {
    const std::string full = fs.FullPathName(source);
    const std::size_t last = full.rfind(separator);
    const std::string given_name = last == std::string::npos ? full : full.substr(last + 1);
    if (given_name.empty()) return "not a file: " + source;
    const std::string this_given_folder = last == std::string::npos ? "" : full.substr(0, last + 1);
    if (folder.empty() || this_given_folder != given_folder) {
      given_folder = this_given_folder;
      stored_folder = platform::ExpandLongPath(fs, given_folder);
      if (stored_folder.empty() || stored_folder.back() != separator) stored_folder += separator;
    }
    const std::string name = platform::LongNameOf(fs, stored_folder + given_name);
    if (folder.empty()) folder = stored_folder;
    if (stored_folder != folder) {
      return "all sources must lie in one folder: " + stored_folder + name + " is not in " + folder;
    }
    names += engine::kCR;
    names += name;
  }
  return SourceListText{folder + names, static_cast<int>(sources.size())};
}

}  // namespace tarnbeck::cli
