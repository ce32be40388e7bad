#include "cli/source_arguments.h"

#include "engine/source_list.h"
#include "platform/long_path.h"

namespace tarnbeck::cli {

std::variant<SourceListText, std::string> MakeSourceList(const platform::FileSystem& fs,
                                                         const std::vector<std::string>& sources) {
  if (sources.size() == 1) return SourceListText{platform::ExpandLongPath(fs, sources[0]), 1};

  std::string folder;
  std::string names;
  for (const std::string& source : sources) {
    const std::string path = platform::ExpandLongPath(fs, source);
    const std::size_t last = path.rfind(platform::kPathSeparator);
    const std::string this_folder = path.substr(0, last + 1);
    const std::string name = path.substr(last + 1);
    if (folder.empty()) folder = this_folder;
    if (this_folder != folder) {
      return "all sources must lie in one folder: " + path + " is not in " + folder;
    }
    if (name.empty()) return "not a file: " + source;
    names += engine::kCR;
    names += name;
  }
  return SourceListText{folder + names, static_cast<int>(sources.size())};
}

}  // namespace tarnbeck::cli
