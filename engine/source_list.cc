#include "engine/source_list.h"

#include <algorithm>

#include "platform/file_system.h"

namespace tarnbeck::engine {

int CountSourceItems(std::string_view text) {
  const auto crs = std::count(text.begin(), text.end(), kCR);
  return crs == 0 ? 1 : static_cast<int>(crs);
}

std::string GetSourceItem(std::string_view list, int count, int n) {
  if (n < 1 || n > count) return {};
  const std::size_t first_cr = list.find(kCR);
  if (first_cr == std::string_view::npos) return std::string(list);
  // The n-th segment starts after the n-th CR.
  std::size_t start = first_cr;
  for (int i = 1; i < n && start != std::string_view::npos; ++i) start = list.find(kCR, start + 1);
  if (start == std::string_view::npos) return std::string(list.substr(0, first_cr));
  const std::size_t end = list.find(kCR, start + 1);
  std::string item(list.substr(0, first_cr));
  item += list.substr(start + 1, end == std::string_view::npos ? end : end - start - 1);
  return item;
}

std::string FormatSourceBox(std::string_view list, int count) {
  if (count <= 1) return GetSourceItem(list, count, 1);
  std::string box;
  for (int n = 1; n <= count; ++n) {
    box += '"';
    box += GetSourceItem(list, count, n);
    box += '"';
  }
  return box;
}

std::string MakeDestinationPath(std::string_view source, std::string_view folder) {
  const char separator = platform::kPathSeparator;
  if (!folder.empty() && folder.back() == separator) folder.remove_suffix(1);
  const std::size_t last = source.rfind(separator);
  const std::string_view name = last == std::string_view::npos ? source : source.substr(last + 1);
  std::string path(folder);
  path += separator;
  path += name;
  return path;
}

}  // namespace tarnbeck::engine
