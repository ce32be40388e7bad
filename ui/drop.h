// Files dragged onto the window: which drops it takes and what each makes of them. Toolkit-free;
// the binding hands over the drag's list of URIs and the control under the pointer.
//
//   on the window or the source box   files of one folder become the source, as the source
//                                     dialog's choice does (one file, or the list form)
//   on the destination box            one folder becomes the destination
//   on the sound box                  one file becomes the sound
// Anything else is refused: other data than local files, folders where files are wanted and files
// where a folder is, files of several folders, names holding a CR (the list's separator), and a
// source or destination while a job runs (the browse buttons are disabled then).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/source_list.h"
#include "ui/handlers.h"

namespace tarnbeck::ui {

enum class DropTarget { kWindow, kSourceBox, kDestinationBox, kSoundBox };

// The local paths of a "text/uri-list" (one URI a line, lines ending in CR LF or LF, lines
// starting with '#' comments): "file:///path" and "file://localhost/path", their %XX escapes
// decoded byte for byte. nullopt when the list names nothing, or anything that is not a local
// file's URI.
std::optional<std::vector<std::string>> LocalPathsOfUriList(std::string_view uri_list);

struct Drop {
  enum class Kind { kRefused, kSources, kDestination, kSound };
  Kind kind = Kind::kRefused;
  engine::SourceListText sources{};  // kSources
  std::string path{};                // kDestination, kSound
};

// What dropping `paths` on `target` does now; kRefused when the window does not take them. Any
// thread that may read the form.
Drop PlanDrop(const AppContext& app, DropTarget target, const std::vector<std::string>& paths);

// Carries out a drop that PlanDrop took: the sources as the source dialog's choice is taken (the
// list, the box, the six value labels emptied), the folder into the destination box, the file
// into the sound box. Window's thread.
void TakeDrop(UiContext& ui, const Drop& drop);

}  // namespace tarnbeck::ui
