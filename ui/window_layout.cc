#include "ui/window_layout.h"

#include <algorithm>
#include <cstddef>
#include <optional>

namespace tarnbeck::ui {
namespace {

constexpr int kGroupTop = 22;
// The mail link's row is 81 pixels wide, made for a narrower font than this window's, in which
// the address needs up to 117: the link is this much wider, about the same centre.
constexpr int kMailLinkExtra = 40;
constexpr int kGroupSide = 2;
// Inside a frame's inner panel: the least room between a caption's text and its value's, and
// between a value and the panel's right edge.
constexpr int kCaptionGap = 4;
constexpr int kRightPad = 2;
// A frame is two panels, each with a 1-pixel edge all round.
constexpr int kFrameEdges = 4;

// What a container has left for its docked children, and the gap it keeps between them.
struct Room {
  std::string_view name;
  Rect inner;  // where undocked children's x and y count from
  Rect left;   // what the docked children have left
  int gap = 0;
};

Rect Dock(Room& room, const model::ControlSpec& spec) {
  Rect& r = room.left;
  Rect placed = r;
  switch (spec.dock) {
    case model::Dock::kLeft:
      placed.width = std::min(spec.width, r.width);
      r.x += placed.width + room.gap;
      r.width = std::max(0, r.width - placed.width - room.gap);
      break;
    case model::Dock::kRight:
      placed.width = std::min(spec.width, r.width);
      placed.x = r.x + r.width - placed.width;
      r.width = std::max(0, r.width - placed.width - room.gap);
      break;
    case model::Dock::kTop:
      placed.height = std::min(spec.height, r.height);
      r.y += placed.height + room.gap;
      r.height = std::max(0, r.height - placed.height - room.gap);
      break;
    case model::Dock::kBottom:
      placed.height = std::min(spec.height, r.height);
      placed.y = r.y + r.height - placed.height;
      r.height = std::max(0, r.height - placed.height - room.gap);
      break;
    case model::Dock::kFill:
      r.width = 0;
      r.height = 0;
      break;
    case model::Dock::kNone:
      break;
  }
  return placed;
}

// The index of the row named `name`.
std::size_t RowOf(std::string_view name) {
  const auto table = model::ControlTable();
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i].name == name) return i;
  }
  return table.size();
}

// A frame of two rows, each a caption and its value, in an inner panel that fills the frame.
struct Frame {
  std::string_view panel;
  std::string_view captions[2];
  std::string_view values[2];
};
constexpr Frame kFrames[] = {
    {"Pn_Times", {"F_El_Time", "F_Es_Time"}, {"V_El_Time", "V_Es_Time"}},
    {"Pn_Speeds", {"F_CurrentSpeed", "F_AverSpeed"}, {"V_CurrentSpeed", "V_AverSpeed"}},
    {"Pn_Sizes", {"F_IsCopied", "F_TotalSize"}, {"V_IsCopied", "V_TotalSize"}},
};

// What stretches with a wider window, and what moves with its right edge.
constexpr std::string_view kStretched[] = {"Ed_Source", "Ed_Destination", "Pn_File",   "PB_File",
                                           "Pn_Job",    "PB_Job",         "Pn_Options"};
constexpr std::string_view kMoved[] = {"BtSource", "BtDestination", "BtStrt",
                                       "BtExit",   "GB_Language",   "F_Mail"};

// The rows of the table with the places the texts ask for: x and width changed, nothing else.
std::array<model::ControlSpec, model::kControlCount> RowsForTexts(const TextWidths& needed,
                                                                  int& grow) {
  const auto table = model::ControlTable();
  std::array<model::ControlSpec, model::kControlCount> rows{};
  std::copy(table.begin(), table.end(), rows.begin());
  const auto row = [&rows](std::string_view name) -> model::ControlSpec& {
    return rows[RowOf(name)];
  };
  const auto need = [&needed](std::string_view name) { return needed[RowOf(name)]; };

  // Each frame's value column and the room its texts need; then the room the frames can spare.
  struct Need {
    int value_width;
    int inner;  // the inner panel's width the texts need
  };
  std::array<Need, 3> needs{};
  std::array<int, 3> widths{};
  int extra = 0;
  int spare = 0;
  for (std::size_t f = 0; f < 3; ++f) {
    const Frame& frame = kFrames[f];
    const int value_width =
        std::max({row(frame.values[0]).width, need(frame.values[0]), need(frame.values[1])});
    const int caption_width = std::max(need(frame.captions[0]), need(frame.captions[1]));
    needs[f] = {value_width, caption_width + kCaptionGap + value_width + kRightPad};
    const int has = row(frame.panel).width;
    const int wants = needs[f].inner + kFrameEdges;
    widths[f] = std::max(has, wants);
    extra += std::max(0, wants - has);
    spare += std::max(0, has - wants);
  }
  // Room that one frame spares goes to the others before the window grows.
  int taken = std::min(extra, spare);
  grow = extra - taken;
  for (std::size_t f = 0; f < 3 && taken > 0; ++f) {
    const int wants = needs[f].inner + kFrameEdges;
    const int give = std::min(taken, std::max(0, widths[f] - wants));
    widths[f] -= give;
    taken -= give;
  }
  // Side by side as in the table, each overlapping the one before by a pixel.
  int x = row(kFrames[0].panel).x;
  for (std::size_t f = 0; f < 3; ++f) {
    const Frame& frame = kFrames[f];
    model::ControlSpec& panel = row(frame.panel);
    const int table_inner = panel.width - kFrameEdges;
    panel.x = x;
    panel.width = widths[f];
    x += widths[f] - 1;
    // The values keep the table's distance to the right edge while there is room for it.
    const int inner = widths[f] - kFrameEdges;
    const model::ControlSpec& first_value = row(frame.values[0]);
    const int table_pad = table_inner - (first_value.x + first_value.width);
    const int pad =
        std::clamp(inner - (needs[f].inner - kRightPad), kRightPad, std::max(kRightPad, table_pad));
    const int value_x = inner - pad - needs[f].value_width;
    for (int r = 0; r < 2; ++r) {
      model::ControlSpec& value = row(frame.values[r]);
      value.x = value_x;
      value.width = needs[f].value_width;
      model::ControlSpec& caption = row(frame.captions[r]);
      caption.x = 0;
      caption.width = value_x - kCaptionGap;
    }
  }

  // The caption column before the source and destination boxes.
  const int caption_extra =
      std::max(0, std::max(need("F_Source"), need("F_Destination")) - row("F_Source").width);
  for (std::string_view name : {"F_Source", "F_Destination"}) row(name).width += caption_extra;
  for (std::string_view name : {"Ed_Source", "Ed_Destination"}) {
    row(name).x += caption_extra;
    row(name).width -= caption_extra;
  }

  for (std::string_view name : kStretched) row(name).width += grow;
  for (std::string_view name : kMoved) row(name).x += grow;
  return rows;
}

}  // namespace

bool TextCounts(std::string_view name) {
  if (name == "F_Source" || name == "F_Destination" || name == "F_Mail") return true;
  for (const Frame& frame : kFrames) {
    for (int r = 0; r < 2; ++r) {
      if (name == frame.captions[r] || name == frame.values[r]) return true;
    }
  }
  return false;
}

Rect InnerArea(const model::ControlSpec& container, int width, int height) {
  if (container.kind == model::ControlKind::kGroupBox) {
    return {kGroupSide, kGroupTop, width - 2 * kGroupSide, height - kGroupTop - kGroupSide};
  }
  const int edge = container.edge == model::Edge::kNone ? 0 : 1;
  return {edge, edge, width - 2 * edge, height - 2 * edge};
}

WindowLayout LayOutControls(const TextWidths& needed) {
  int grow = 0;
  const auto rows = RowsForTexts(needed, grow);
  WindowLayout layout;
  layout.client_width = kClientWidth + grow;
  auto& placed = layout.places;
  // Index 0: the window; then one per container, in build order.
  std::array<Room, model::kControlCount + 1> rooms{};
  std::size_t room_count = 0;
  const int g = model::kWindowDockingGap;
  const Rect window_inner{g, g, layout.client_width - 2 * g, layout.client_height - 2 * g};
  rooms[room_count++] = {{}, window_inner, window_inner, model::kWindowDockingGap};

  for (std::size_t i = 0; i < rows.size(); ++i) {
    const model::ControlSpec& spec = rows[i];
    Room* room = &rooms[0];
    for (std::size_t r = 1; r < room_count; ++r) {
      if (rooms[r].name == spec.container) room = &rooms[r];
    }
    const Rect& inner = room->inner;
    if (spec.dock == model::Dock::kNone) {
      placed[i] = {inner.x + spec.x, inner.y + spec.y, spec.width, spec.height};
    } else {
      placed[i] = Dock(*room, spec);
    }
    const bool container =
        spec.kind == model::ControlKind::kPanel || spec.kind == model::ControlKind::kGroupBox;
    if (container) {
      const Rect area = InnerArea(spec, placed[i].width, placed[i].height);
      rooms[room_count++] = {spec.name, area, area, spec.docking_gap};
    }
    if (spec.name == "F_Mail") {
      // About the same centre: wider by kMailLinkExtra, or as wide as its address needs.
      const int width = std::max(placed[i].width + kMailLinkExtra, needed[i]);
      placed[i].x -= (width - placed[i].width) / 2;
      placed[i].width = width;
    }
  }
  return layout;
}

}  // namespace tarnbeck::ui
