/*
 * Converts wait durations between milliseconds and text of digits followed by an optional unit.
 * Parsing caps the value at kLongest; formatting picks the largest unit that divides the value
 * exactly.
 */
#include "settings/wait_duration.h"

#include <array>
#include <utility>

namespace tarnbeck::settings {
namespace {

constexpr std::int64_t kSecond = 1000;
// 366 days in milliseconds: 31,622,400,000.
constexpr std::int64_t kLongest = std::int64_t{366} * 24 * 3600 * kSecond;

// The units, largest first.
constexpr std::array<std::pair<std::string_view, std::int64_t>, 4> kUnits{{
    {"h", 3600 * kSecond},
    {"m", 60 * kSecond},
    {"s", kSecond},
    {"ms", 1},
}};

}  // namespace

std::optional<std::int64_t> ParseWaitDuration(std::string_view text) {
  std::size_t digits = 0;
  std::int64_t count = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
    count = count * 10 + (text[digits] - '0');
    // The value is checked after each digit, so count * 10 stays far below the int64 limit; a long
    // run of digits fails early instead of overflowing.
    if (count > kLongest) return std::nullopt;
    ++digits;
  }
  if (digits == 0) return std::nullopt;
  const std::string_view unit = text.substr(digits);
  std::int64_t scale = 0;
  // An empty unit matches no entry of kUnits, so it is given seconds here; any other unknown unit
  // leaves scale 0 and fails.
  if (unit.empty()) scale = kSecond;
  for (const auto& [name, ms] : kUnits) {
    if (unit == name) scale = ms;
  }
  // Dividing, not multiplying, keeps the bound check itself from overflowing. For example, "2s"
  // gives 2 ≤ kLongest / 1000, so the result is 2000.
  if (scale == 0 || count > kLongest / scale) return std::nullopt;
  return count * scale;
}

std::string FormatWaitDuration(std::int64_t ms) {
  if (ms <= 0) return "0";
  for (const auto& [name, scale] : kUnits) {
    // For example, 90000 ms is not a whole number of hours (3600000) or minutes (60000), but it is
    // 90 whole seconds, giving "90s".
    if (ms % scale == 0) return std::to_string(ms / scale) + std::string(name);
  }
  return std::to_string(ms) + "ms";
}

}  // namespace tarnbeck::settings
