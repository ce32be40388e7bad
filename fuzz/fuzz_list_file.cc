// SourceListFromListFile on arbitrary bytes, against a file system that answers from the text
// alone, so that no disk is touched.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "engine/source_list.h"
#include "fuzz/fuzz_check.h"
#include "platform/file_system.h"
#include "settings/list_file.h"

namespace {

using tarnbeck::fuzz::Check;
namespace engine = tarnbeck::engine;
namespace platform = tarnbeck::platform;

// A file exists when its name has an odd length.
class OddNamesExist : public platform::FileSystemWrapper {
 public:
  OddNamesExist() : FileSystemWrapper(platform::SystemFileSystem()) {}
  bool FileExists(const std::string& path) const override { return path.size() % 2 == 1; }
};

// Every stretch of `text` between line ends (CR or LF), empty ones left out.
std::set<std::string, std::less<>> LinesOf(std::string_view text) {
  std::set<std::string, std::less<>> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) lines.emplace(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const OddNamesExist fs;
  const tarnbeck::settings::ListFileSourceList list =
      tarnbeck::settings::SourceListFromListFile(text, fs);

  Check(list.count == engine::CountSourceItems(list.text), "the count is not that of the text");
  Check(list.text.find('\n') == std::string::npos, "the list holds an LF");
  Check(list.text.find('\0') == std::string::npos, "the list holds a NUL");
  if (list.text.empty()) return 0;

  Check(list.text.back() != engine::kCR, "the list ends with a CR");
  const std::size_t first_cr = list.text.find(engine::kCR);
  Check(first_cr != std::string::npos, "a list file gives no folder form");
  Check(first_cr > 0 && list.text[first_cr - 1] == platform::kPathSeparator,
        "the folder does not end with a separator");

  // Every item is a whole line of the text, the first one an existing file.
  const auto lines = LinesOf(text);
  for (int n = 1; n <= list.count; ++n) {
    const std::string item = engine::GetSourceItem(list.text, list.count, n);
    Check(lines.contains(item), "an item is no line of the list file");
    if (n == 1) Check(fs.FileExists(item), "the first item names no existing file");
  }
  if (list.count == 1) {
    Check(engine::FormatSourceBox(list.text, 1) == engine::GetSourceItem(list.text, 1, 1),
          "the box of one item is not that item");
  }
  return 0;
}
