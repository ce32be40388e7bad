/*
 * Reads and builds source-list text: items are counted by CRs, item n is the folder before the
 * first CR joined to the n-th name, all items come from one forward scan, and a destination path
 * joins a folder and a file name.
 */
#include "engine/source_list.h"

#include <algorithm>

#include "platform/file_system.h"

namespace tarnbeck::engine {

int CountSourceItems(std::string_view text) {
  const auto crs = std::count(text.begin(), text.end(), kCR);
  // So "f/" CR "a" is also one item.
  return crs == 0 ? 1 : static_cast<int>(crs);
}

std::string GetSourceItem(std::string_view list, int count, int n) {
  if (n < 1 || n > count) return {};
  const std::size_t first_cr = list.find(kCR);
  if (first_cr == std::string_view::npos) return std::string(list);
  // The n-th segment starts after the n-th CR.
  std::size_t start = first_cr;
  // For n 2 in "f/" CR "a" CR "b", start moves to the second CR and the item is "f/b".
  for (int i = 1; i < n && start != std::string_view::npos; ++i) start = list.find(kCR, start + 1);
  // Fewer CRs than n: e.g. n 3 of "f/" CR "a" with count 3 gives "f/" alone.
  if (start == std::string_view::npos) return std::string(list.substr(0, first_cr));
  const std::size_t end = list.find(kCR, start + 1);
  std::string item(list.substr(0, first_cr));
  item += list.substr(start + 1, end == std::string_view::npos ? end : end - start - 1);
  return item;
}

std::vector<std::string> SplitSourceItems(std::string_view list, int count) {
  std::vector<std::string> items;
  if (count < 1) return items;
  items.reserve(static_cast<std::size_t>(count));
  const std::size_t first_cr = list.find(kCR);
  if (first_cr == std::string_view::npos) {
    items.emplace_back(list);
  } else {
    const std::string_view folder = list.substr(0, first_cr);
    std::size_t start = first_cr;
    // start jumps from CR to CR, so the text is read once; names beyond count are ignored.
    while (start != std::string_view::npos && items.size() < static_cast<std::size_t>(count)) {
      const std::size_t end = list.find(kCR, start + 1);
      std::string item(folder);
      item += list.substr(start + 1, end == std::string_view::npos ? end : end - start - 1);
      items.push_back(std::move(item));
      start = end;
    }
  }
  // A count larger than the text's: the items it does not hold are what GetSourceItem gives.
  while (items.size() < static_cast<std::size_t>(count)) {
    items.push_back(GetSourceItem(list, count, static_cast<int>(items.size()) + 1));
  }
  return items;
}

std::string FormatSourceBox(std::string_view list, int count) {
  // With count 0, GetSourceItem refuses n 1, so the box is empty.
  if (count <= 1) return GetSourceItem(list, count, 1);
  std::string box;
  for (const std::string& item : SplitSourceItems(list, count)) {
    box += '"';
    box += item;
    box += '"';
  }
  return box;
}

std::string MakeDestinationPath(std::string_view source, std::string_view folder) {
  const char separator = platform::kPathSeparator;
  if (!folder.empty() && folder.back() == separator) folder.remove_suffix(1);
  const std::size_t last = source.rfind(separator);
  // A source without a separator is used whole as the name; e.g. "d/" and "s/a.txt" give
  // "d/a.txt".
  const std::string_view name = last == std::string_view::npos ? source : source.substr(last + 1);
  std::string path(folder);
  path += separator;
  path += name;
  return path;
}

}  // namespace tarnbeck::engine
