#include "ui/qt/window_layout.h"

#include <algorithm>
#include <cstddef>

namespace tarnbeck::qt {
namespace {

constexpr int kGroupTop = 22;
// The mail link's row is 81 pixels wide, made for a narrower font than this window's, in which
// the address needs up to 117: the link is this much wider, about the same centre.
constexpr int kMailLinkExtra = 40;
constexpr int kGroupSide = 2;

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

}  // namespace

Rect InnerArea(const model::ControlSpec& container, int width, int height) {
  if (container.kind == model::ControlKind::kGroupBox) {
    return {kGroupSide, kGroupTop, width - 2 * kGroupSide, height - kGroupTop - kGroupSide};
  }
  const int edge = container.edge == model::Edge::kNone ? 0 : 1;
  return {edge, edge, width - 2 * edge, height - 2 * edge};
}

std::array<Rect, model::kControlCount> LayOutControls() {
  const auto table = model::ControlTable();
  std::array<Rect, model::kControlCount> placed{};
  // Index 0: the window; then one per container, in build order.
  std::array<Room, model::kControlCount + 1> rooms{};
  std::size_t room_count = 0;
  const int g = model::kWindowDockingGap;
  const Rect window_inner{g, g, kClientWidth - 2 * g, kClientHeight - 2 * g};
  rooms[room_count++] = {{}, window_inner, window_inner, model::kWindowDockingGap};

  for (std::size_t i = 0; i < table.size(); ++i) {
    const model::ControlSpec& spec = table[i];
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
      placed[i].x -= kMailLinkExtra / 2;
      placed[i].width += kMailLinkExtra;
    }
  }
  return placed;
}

}  // namespace tarnbeck::qt
