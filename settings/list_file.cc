#include "settings/list_file.h"

#include <cstddef>
#include <vector>

#include "engine/source_list.h"

namespace tarnbeck::settings {
namespace {

constexpr char kLF = '\n';

// The lines of `text`, without their ends. CR LF, LF and CR each end a line; the end of the text
// ends the last line when it has none. Every line is a view into `text`.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
    if (text[end] == engine::kCR && start < text.size() && text[start] == kLF) ++start;
  }
  return lines;
}

// A NUL cannot stand in a path; the system would read such a line as a shorter, other name.
bool HoldsNul(std::string_view line) { return line.find('\0') != std::string_view::npos; }

// The length of the folder part of `line` (up to and including its last separator) when the line
// can give the folder: it names an existing file by a full name, with a file name after the
// folder. 0 otherwise.
std::size_t FolderLengthOf(std::string_view line, const platform::FileSystem& fs) {
  if (HoldsNul(line)) return 0;
  const std::size_t last = line.rfind(platform::kPathSeparator);
  if (last == std::string_view::npos || last + 1 == line.size()) return 0;
  if (!fs.FileExists(std::string(line))) return 0;
  return last + 1;
}

}  // namespace

ListFileSourceList SourceListFromListFile(std::string_view text, const platform::FileSystem& fs) {
  const std::vector<std::string_view> lines = SplitLines(text);

  std::size_t first = 0;
  std::size_t folder_length = 0;
  for (; first < lines.size(); ++first) {
    folder_length = FolderLengthOf(lines[first], fs);
    if (folder_length != 0) break;
  }
  if (first == lines.size()) return {};

  const std::string_view folder = lines[first].substr(0, folder_length);
  ListFileSourceList list{std::string(folder), 0};
  for (std::size_t i = first; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (line.size() <= folder.size() || !line.starts_with(folder) || HoldsNul(line)) continue;
    list.text += engine::kCR;
    list.text += line.substr(folder.size());
    ++list.count;
  }
  // The first line always gives an item, so the count is at least 1.
  return list;
}

bool IsTempListFile(std::string_view path, std::string_view temp_folder) {
  constexpr std::string_view kExtension = ".tmp";
  if (temp_folder.empty() || path.size() < kExtension.size()) return false;
  const std::size_t last = path.rfind(platform::kPathSeparator);
  const std::string_view folder =
      last == std::string_view::npos ? std::string_view() : path.substr(0, last + 1);
  if (folder != temp_folder) return false;
  const std::string_view tail = path.substr(path.size() - kExtension.size());
  for (std::size_t i = 0; i < kExtension.size(); ++i) {
    char c = tail[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kExtension[i]) return false;
  }
  return true;
}

}  // namespace tarnbeck::settings
