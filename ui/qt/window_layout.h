// Where each control of the control table goes: its rectangle in its container's widget, from the
// row's place or from the docking rules. Plain arithmetic, no toolkit, so that it is testable
// alone.
#pragma once

#include <array>
#include <string_view>

#include "ui/model/control_table.h"

namespace tarnbeck::qt {

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Rect&) const = default;
};

// The window's client area: the 497-pixel inner area with the window's docking gap around it, tall
// enough for the Start and Exit buttons (y 254, 22 high), a gap, and the author strip docked below.
inline constexpr int kClientWidth = 497 + 2 * model::kWindowDockingGap;
inline constexpr int kClientHeight = 1 + 278 + 23 + 1;

// The rectangle of every row of ControlTable() (same index), relative to its container's widget
// (the window's client area for the window's own controls).
//   A control that is not docked sits at its row's x, y, width, height in the container's inner
//   area: the window's client area less its docking gap, a group box less 22 pixels at the top and
//   2 elsewhere, a panel less its 1-pixel edge (none when it has no edge).
//   Docked controls, in build order, take a strip at their edge of what their container's inner
//   area has left, keeping the container's docking gap to the next one: left and right keep their
//   width and take the full height left, top and bottom keep their height and take the full width
//   left, fill takes all that is left.
//   One exception: the mail link is 40 pixels wider than its row, about the same centre, so that
//   the address fits in this window's font.
std::array<Rect, model::kControlCount> LayOutControls();

// The inner area of a container of `size`, relative to the container (see LayOutControls).
Rect InnerArea(const model::ControlSpec& container, int width, int height);

}  // namespace tarnbeck::qt
