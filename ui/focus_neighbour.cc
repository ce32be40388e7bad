/*
 * Works out keyboard focus moves from plain rectangles. ReadingOrder groups them into rows and
 * sorts them for Tab, and NeighbourInDirection picks the rectangle an arrow key reaches. Both
 * compute in 64-bit doubled coordinates, so centres, and sums of positions and sizes, stay exact
 * whole numbers.
 */
#include "ui/focus_neighbour.h"

#include <algorithm>
#include <cstdint>

namespace tarnbeck::ui {
namespace {

// Coordinates doubled, so that centres stay whole numbers.
struct Span {
  std::int64_t low;
  std::int64_t high;
  // Gives the doubled centre: for low 10 and high 30 it is 40, twice the real centre 20.
  std::int64_t Centre() const { return low + high; }
};

// Gives the rectangle's extent along the arrow's axis, widened to 64 bits before the size is
// added.
Span Along(const Rect& r, ArrowKey arrow) {
  const bool horizontal = arrow == ArrowKey::kLeft || arrow == ArrowKey::kRight;
  return horizontal ? Span{r.x, std::int64_t{r.x} + r.width}
                    : Span{r.y, std::int64_t{r.y} + r.height};
}

Span Across(const Rect& r, ArrowKey arrow) {
  const bool horizontal = arrow == ArrowKey::kLeft || arrow == ArrowKey::kRight;
  return horizontal ? Span{r.y, std::int64_t{r.y} + r.height}
                    : Span{r.x, std::int64_t{r.x} + r.width};
}

}  // namespace

std::vector<std::size_t> ReadingOrder(std::span<const Rect> rects) {
  std::vector<std::size_t> order(rects.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&rects](std::size_t a, std::size_t b) { return rects[a].y < rects[b].y; });
  // Each index gets its row's number: the row of the first rectangle whose height holds its
  // vertical centre, else a new one.
  std::vector<std::size_t> row_of(rects.size());
  std::vector<std::size_t> row_heads;
  for (const std::size_t i : order) {
    // Twice the vertical centre. A rectangle at y 15 with height 10 gives 40, which lies inside
    // the doubled span 20 to 60 of a head at y 10 with height 20, so the two share a row.
    const std::int64_t centre2 = std::int64_t{2} * rects[i].y + rects[i].height;
    std::size_t row = row_heads.size();
    for (std::size_t r = 0; r < row_heads.size(); ++r) {
      const Rect& head = rects[row_heads[r]];
      if (centre2 >= 2 * std::int64_t{head.y} &&
          centre2 < 2 * (std::int64_t{head.y} + head.height)) {
        row = r;
        break;
      }
    }
    // No row head holds the centre, so this rectangle starts a new row. Because the first pass
    // sorts by top edge, row numbers rise from top to bottom.
    if (row == row_heads.size()) row_heads.push_back(i);
    row_of[i] = row;
  }
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (row_of[a] != row_of[b]) return row_of[a] < row_of[b];
    if (rects[a].x != rects[b].x) return rects[a].x < rects[b].x;
    return a < b;
  });
  return order;
}

std::optional<std::size_t> NeighbourInDirection(std::span<const Rect> candidates, const Rect& from,
                                                ArrowKey arrow) {
  const bool forward = arrow == ArrowKey::kRight || arrow == ArrowKey::kDown;
  const Span from_along = Along(from, arrow);
  const Span from_across = Across(from, arrow);
  std::optional<std::size_t> best;
  std::int64_t best_score = 0;
  bool best_off_line = false;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const Rect& r = candidates[i];
    if (r == from) continue;
    const std::int64_t ahead = forward ? Along(r, arrow).Centre() - from_along.Centre()
                                       : from_along.Centre() - Along(r, arrow).Centre();
    // A candidate whose centre is level with or behind that of `from` never qualifies.
    if (ahead <= 0) continue;
    const Span across = Across(r, arrow);
    const std::int64_t gap =
        std::max<std::int64_t>({0, across.low - from_across.high, from_across.low - across.high});
    // Off the row (or column) counts only when nothing is in it.
    const bool off_line = across.low >= from_across.high || from_across.low >= across.high;
    // From x 0..10 to x 20..30, ahead is 50 - 10 = 40, and a gap of 5 across adds 20, giving 60.
    // That is twice the real 20 + 2*5.
    const std::int64_t score = ahead + 2 * 2 * gap;  // the gap doubled like the centres
    // Being on the line outranks any score, and the strict comparison keeps the earlier candidate
    // on a tie.
    if (!best || off_line < best_off_line || (off_line == best_off_line && score < best_score)) {
      best = i;
      best_off_line = off_line;
      best_score = score;
    }
  }
  return best;
}

}  // namespace tarnbeck::ui
