/*
 * Picks the rectangle that an arrow key moves focus to. Only candidates whose centre lies strictly
 * ahead along the arrow count. Those overlapping the source's row or column beat those off it, and
 * within a group the lowest score wins: distance ahead plus four times the perpendicular gap.
 */
#include "ui/qt/focus_neighbour.h"

#include <algorithm>
#include <cstdint>

namespace tarnbeck::qt {
namespace {

// Coordinates doubled, so that centres stay whole numbers.
struct Span {
  std::int64_t low;
  std::int64_t high;
  // The sum is the doubled centre, so no halving has to round.
  std::int64_t Centre() const { return low + high; }
};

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
    // A rectangle equal to the source is skipped: it is the source itself, or sits exactly on it.
    if (r == from) continue;
    const std::int64_t ahead = forward ? Along(r, arrow).Centre() - from_along.Centre()
                                       : from_along.Centre() - Along(r, arrow).Centre();
    if (ahead <= 0) continue;
    const Span across = Across(r, arrow);
    const std::int64_t gap =
        std::max<std::int64_t>({0, across.low - from_across.high, from_across.low - across.high});
    // Off the row (or column) counts only when nothing is in it.
    const bool off_line = across.low >= from_across.high || from_across.low >= across.high;
    // Example: 20 pixels ahead (40 doubled) and a 5-pixel gap give 40 + 20 = 60, so a pixel of gap
    // weighs twice a pixel ahead.
    const std::int64_t score = ahead + 2 * 2 * gap;  // the gap doubled like the centres
    // Ties keep the earlier candidate, since only a strictly lower score replaces it.
    if (!best || off_line < best_off_line || (off_line == best_off_line && score < best_score)) {
      best = i;
      best_off_line = off_line;
      best_score = score;
    }
  }
  return best;
}

}  // namespace tarnbeck::qt
