/*
 * Turns a drag's URI list into local paths and decides whether they become the source list, the
 * destination or the sound. The choice rests on the drop target, the form's enabled buttons and
 * the file system. PlanDrop only reads; TakeDrop then writes the plan into the form, and sources
 * go through TakeSources as a dialog choice does.
 */
#include "ui/drop.h"

#include <algorithm>

#include "platform/long_path.h"

namespace tarnbeck::ui {
namespace {

// Gives the value of one hexadecimal digit in either case, or -1 for any other character, which
// LocalPathOf treats as a broken escape.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The path of one "file:" URI, decoded; nullopt for any other URI or a broken escape.
std::optional<std::string> LocalPathOf(std::string_view uri) {
  constexpr std::string_view kLocal = "file://localhost/";
  constexpr std::string_view kFile = "file:///";
  std::string_view encoded;
  if (uri.starts_with(kFile)) {
    encoded = uri.substr(kFile.size() - 1);
  } else if (uri.starts_with(kLocal)) {
    encoded = uri.substr(kLocal.size() - 1);
  } else {
    return std::nullopt;  // another scheme, or another host's file
  }
  std::string path;
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i] != '%') {
      path += encoded[i];
      continue;
    }
    // A '%' needs two more characters after it, so "%4" at the end is a broken escape.
    if (encoded.size() - i < 3) return std::nullopt;
    const int high = HexValue(encoded[i + 1]);
    const int low = HexValue(encoded[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    path += static_cast<char>(high * 16 + low);
    i += 2;
  }
  // A %00 escape would put a NUL byte into the path, so it is refused.
  if (path.find('\0') != std::string::npos) return std::nullopt;
  return path;
}

}  // namespace

std::optional<std::vector<std::string>> LocalPathsOfUriList(std::string_view uri_list) {
  std::vector<std::string> paths;
  while (!uri_list.empty()) {
    const std::size_t end = uri_list.find('\n');
    std::string_view line = uri_list.substr(0, end);
    // A last line without a newline is taken whole, and the loop ends after it.
    uri_list = end == std::string_view::npos ? std::string_view() : uri_list.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    std::optional<std::string> path = LocalPathOf(line);
    // One line that is not a local file's URI refuses the whole list, not just that line.
    if (!path) return std::nullopt;
    paths.push_back(std::move(*path));
  }
  // A list holding only comments and blank lines names nothing.
  if (paths.empty()) return std::nullopt;
  return paths;
}

Drop PlanDrop(const AppContext& app, DropTarget target, const std::vector<std::string>& paths) {
  const model::MainForm& form = app.form;
  const platform::FileSystem& fs = app.fs;
  const auto holds_cr = [](const std::string& path) {
    return path.find(engine::kCR) != std::string::npos;
  };
  // A CR in any name would split the source list's text, so such a drop is refused outright.
  if (paths.empty() || std::ranges::any_of(paths, holds_cr)) return {};
  switch (target) {
    case DropTarget::kWindow:
    case DropTarget::kSourceBox: {
      if (!form.BtSource.Enabled()) return {};
      const std::string folder = platform::FolderOf(paths.front());
      for (const std::string& path : paths) {
        // Every path must be an existing file in the first path's folder; a folder, or a file
        // elsewhere, refuses the whole drop.
        if (!fs.FileExists(path) || platform::FolderOf(path) != folder) return {};
      }
      if (paths.size() == 1) return {.kind = Drop::Kind::kSources, .sources = {paths.front(), 1}};
      // The source dialog's form for several files: the folder, then each name after a CR.
      std::string chosen = folder;
      for (const std::string& path : paths) {
        chosen += engine::kCR;
        // Takes the name after the last separator. The folder is written once, and
        // SourceListFromDialog adds its separator and counts the CRs.
        chosen += path.substr(path.rfind(platform::kPathSeparator) + 1);
      }
      return {.kind = Drop::Kind::kSources, .sources = SourceListFromDialog(chosen)};
    }
    case DropTarget::kDestinationBox:
      if (!form.BtDestination.Enabled() || paths.size() != 1 || !fs.DirectoryExists(paths[0])) {
        return {};
      }
      return {.kind = Drop::Kind::kDestination, .path = paths[0]};
    case DropTarget::kSoundBox:
      if (paths.size() != 1 || !fs.FileExists(paths[0])) return {};
      return {.kind = Drop::Kind::kSound, .path = paths[0]};
  }
  // Reached only for a target value outside the enum, which is refused.
  return {};
}

void TakeDrop(UiContext& ui, const Drop& drop) {
  model::MainForm& form = ui.app.form;
  switch (drop.kind) {
    case Drop::Kind::kRefused:
      return;
    case Drop::Kind::kSources:
      TakeSources(ui.app, drop.sources);
      return;
    case Drop::Kind::kDestination:
      form.Ed_Destination.SetText(drop.path);
      return;
    case Drop::Kind::kSound:
      form.Ed_Sound.SetText(drop.path);
      return;
  }
}

}  // namespace tarnbeck::ui
