// Where the keyboard moves the focus: the Tab order and the control an arrow key leads to. Plain
// arithmetic on the controls' rectangles in the window's coordinates, no toolkit, so that it is
// testable alone.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "ui/window_layout.h"

namespace tarnbeck::ui {

// The indexes of `rects` in reading order, the Tab order: rows from top to bottom, left to right
// within a row. A rectangle belongs to the row of the first one above it (by top edge) whose
// height its vertical centre lies within; ties in place go to the earlier index.
std::vector<std::size_t> ReadingOrder(std::span<const Rect> rects);

enum class ArrowKey { kLeft, kRight, kUp, kDown };

// The index of the rectangle among `candidates` that `arrow` moves the focus to from `from`, or
// nullopt when none lies that way (the focus then stays).
//   A candidate lies that way when its centre is beyond the centre of `from` in the arrow's
//   direction. Those that overlap `from` across the arrow (in its row for left and right, in its
//   column for up and down) come first, the nearest of them by the distance between the centres
//   along the arrow. Only when there is none, the others count, by that distance plus twice the
//   gap across the arrow. Ties go to the earlier candidate. A candidate equal to `from` never
//   qualifies.
std::optional<std::size_t> NeighbourInDirection(std::span<const Rect> candidates, const Rect& from,
                                                ArrowKey arrow);

}  // namespace tarnbeck::ui
