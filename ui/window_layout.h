// Where each control of the control table goes: its rectangle in its container's widget, from the
// row's place or from the docking rules. Plain arithmetic, no toolkit, so that it is testable
// alone.
#pragma once

#include <array>
#include <string_view>

#include "ui/model/control_table.h"

namespace tarnbeck::ui {

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Rect&) const = default;
};

// The window's client area as the control table gives it: the 497-pixel inner area with the
// window's docking gap around it, tall enough for the Start and Exit buttons (y 254, 22 high), a
// gap, and the author strip docked below. The window grows wider than this when its texts need it.
inline constexpr int kClientWidth = 497 + 2 * model::kWindowDockingGap;
inline constexpr int kClientHeight = 1 + 278 + 23 + 1;

// The width, in the window's pixels, that the widest text of each control of ControlTable() (same
// index) needs in the font it is drawn in; 0 for a control whose text does not count. Counted are
// the two caption labels before the boxes, the captions and values of the three frames (times,
// speeds, sizes) and the mail link.
using TextWidths = std::array<int, model::kControlCount>;

struct WindowLayout {
  int client_width = kClientWidth;
  int client_height = kClientHeight;
  // The rectangle of every row of ControlTable() (same index), relative to its container's
  // widget (the window's client area for the window's own controls).
  std::array<Rect, model::kControlCount> places{};
};

// Where every control goes.
//   A control that is not docked sits at its row's x, y, width, height in the container's inner
//   area: the window's client area less its docking gap, a group box less 22 pixels at the top and
//   2 elsewhere, a panel less its 1-pixel edge (none when it has no edge).
//   Docked controls, in build order, take a strip at their edge of what their container's inner
//   area has left, keeping the container's docking gap to the next one: left and right keep their
//   width and take the full height left, top and bottom keep their height and take the full width
//   left, fill takes all that is left.
//   The texts `needed` widen that where they must, and only there:
//   - In each frame the value labels stay right-aligned at their row's right edge and are at least
//     as wide as their widest value; the captions take what is left of the frame, a few pixels
//     from the values. A frame that needs more room takes it from a frame that has room to spare,
//     the frames staying side by side; what no frame can spare widens the window by that much.
//   - The caption column before the source and destination boxes widens to its widest caption,
//     the boxes shrinking by as much.
//   - When the window is wider, what spans it (the boxes, both strips and their bars, the options
//     frame, the author strip) grows with it, and what stands at its right edge (the browse
//     buttons, Start and Exit, the language group, the mail link) moves with it.
//   One exception: the mail link is 40 pixels wider than its row, or as wide as its address needs
//   when that is wider still, about the same centre, so that the address fits whole.
WindowLayout LayOutControls(const TextWidths& needed = {});

// True for the controls whose texts LayOutControls makes room for (see TextWidths).
bool TextCounts(std::string_view name);

// The inner area of a container of `size`, relative to the container (see LayOutControls).
Rect InnerArea(const model::ControlSpec& container, int width, int height);

}  // namespace tarnbeck::ui
