// Path and source-list text work on arbitrary bytes: ExpandLongPath, and the items, box text and
// destination paths of a source list. Input: one byte that picks the count, then the list text,
// an LF, and the destination folder text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/source_list.h"
#include "fuzz/fuzz_check.h"
#include "platform/file_system.h"
#include "platform/long_path.h"

namespace {

using tarnbeck::fuzz::Check;
namespace engine = tarnbeck::engine;
namespace platform = tarnbeck::platform;

constexpr char kSeparator = '/';

// Full path names by text alone (a relative name is taken against the root, and the system's rule
// for an absolute name is pure text); nothing is stored on disk.
class TextOnly : public platform::FileSystemWrapper {
 public:
  TextOnly() : FileSystemWrapper(platform::SystemFileSystem()) {}
  std::string FullPathName(const std::string& path) const override {
    if (path.empty()) return path;
    return target().FullPathName(path.front() == kSeparator ? path : kSeparator + path);
  }
  std::optional<std::string> StoredName(const std::string&) const override { return std::nullopt; }
};

void CheckExpanded(const TextOnly& fs, const std::string& path) {
  const std::string expanded = platform::ExpandLongPath(fs, path);
  Check(expanded.empty() == path.empty(), "only an empty path expands to an empty one");
  if (expanded.empty()) return;
  Check(expanded.front() == kSeparator, "an expanded path is not absolute");
  Check(expanded == "/" || expanded.back() != kSeparator, "an expanded path ends with a separator");
  Check(platform::ExpandLongPath(fs, expanded) == expanded, "expanding twice changes the path");
}

void CheckDestination(std::string_view source, std::string_view folder) {
  const std::string destination = engine::MakeDestinationPath(source, folder);
  std::string_view kept = folder;
  if (!kept.empty() && kept.back() == kSeparator) kept.remove_suffix(1);
  // The destination lies directly in the folder, under the source's own file name.
  Check(destination.size() > kept.size() && destination.starts_with(kept) &&
            destination[kept.size()] == kSeparator,
        "the destination is not in the folder");
  const std::string_view name = std::string_view(destination).substr(kept.size() + 1);
  Check(name.find(kSeparator) == std::string_view::npos, "the file name holds a separator");
  Check(source.ends_with(name), "the file name is not the source's");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int count = static_cast<int>(data[0] % 64) - 2;  // -2 to 61
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t lf = input.find('\n');
  const std::string_view list = input.substr(0, lf);
  const std::string_view folder =
      lf == std::string_view::npos ? std::string_view() : input.substr(lf + 1);

  const auto crs = static_cast<int>(std::count(list.begin(), list.end(), engine::kCR));
  Check(engine::CountSourceItems(list) == (crs == 0 ? 1 : crs), "the count is not that of CRs");

  const std::string_view prefix = list.substr(0, list.find(engine::kCR));
  std::string quoted;
  for (int n = -1; n <= count + 1; ++n) {
    const std::string item = engine::GetSourceItem(list, count, n);
    if (n < 1 || n > count) {
      Check(item.empty(), "an item out of range is not empty");
      continue;
    }
    Check(item.starts_with(prefix), "an item does not start with the folder");
    Check(item.find(engine::kCR) == std::string::npos, "an item holds a CR");
    if (crs == 0) Check(item == list, "the single-path form is not its own item");
    quoted += '"' + item + '"';
    CheckDestination(item, folder);
  }
  const std::string box = engine::FormatSourceBox(list, count);
  if (count <= 1) {
    Check(box == engine::GetSourceItem(list, count, 1), "the box of one item is not that item");
  } else {
    Check(box == quoted, "the box is not every item in quotes");
  }

  const TextOnly fs;
  CheckExpanded(fs, std::string(folder));
  CheckExpanded(fs, std::string(prefix));
  CheckDestination(list, folder);
  return 0;
}
