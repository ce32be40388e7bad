/*
 * Rebuilds a path as it is stored on disk. ExpandLongPath takes FileSystem::FullPathName's
 * absolute path and removes the root with TakePathComponent. It then removes one component at a
 * time and looks up each one with LongNameOf on the prefix already rebuilt, so each lookup goes
 * through parents already written as stored.
 */
#include "platform/long_path.h"

#include <optional>
#include <string>
#include <utility>

namespace tarnbeck::platform {
namespace {

// Everything of `rest` before the separator at `end`, removed from `rest` with that separator.
std::string TakeUpTo(std::string& rest, std::size_t end) {
  // With no separator left, the whole rest is the component and `rest` becomes empty, which ends
  // ExpandLongPath's loop.
  if (end == std::string::npos) return std::exchange(rest, std::string());
  std::string component = rest.substr(0, end);
  rest.erase(0, end + 1);
  return component;
}

}  // namespace

std::string FolderOf(const std::string& path) {
  const std::size_t last = path.rfind(kPathSeparator);
  if (last == std::string::npos) return {};
  // A folder that is a root keeps its separator: "/a" gives "/", and "c:\x" gives "c:\" because
  // the character before the separator is ':'.
  const bool root = last == 0 || path[last - 1] == ':';
  return path.substr(0, root ? last + 1 : last);
}

std::string TakePathComponent(std::string& rest) {
  const char sep = kPathSeparator;
  if (sep == '\\' && rest.size() >= 2 && rest[0] == sep && rest[1] == sep) {
    // "\\server\share": the end is the separator after the share name.
    const std::size_t server_end = rest.find(sep, 2);
    // "\\server" with no share after it is taken whole.
    if (server_end == std::string::npos) return TakeUpTo(rest, server_end);
    return TakeUpTo(rest, rest.find(sep, server_end + 1));
  }
  return TakeUpTo(rest, rest.find(sep));
}

std::string LongNameOf(const FileSystem& fs, const std::string& path) {
  if (std::optional<std::string> stored = fs.StoredName(path)) return *std::move(stored);
  const std::size_t last_separator = path.rfind(kPathSeparator);
  return last_separator == std::string::npos ? path : path.substr(last_separator + 1);
}

std::string ExpandLongPath(const FileSystem& fs, const std::string& path) {
  std::string rest = fs.FullPathName(path);
  if (rest.empty()) return rest;
  std::string result = TakePathComponent(rest);  // the root: "" on POSIX, "c:" or "\\s\share"
  // A do-while, so the root alone still gets one pass: for "/" the component is empty and the
  // separator is appended.
  do {
    const std::string component = TakePathComponent(rest);
    // The lookup path is the rebuilt prefix plus this component, not the text as first written.
    std::string name = LongNameOf(fs, result + kPathSeparator + component);
    result += kPathSeparator;
    result += name;
  } while (!rest.empty());
  return result;
}

}  // namespace tarnbeck::platform
