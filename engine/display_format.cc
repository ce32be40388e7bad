#include "engine/display_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace tarnbeck::engine {
namespace {

constexpr double kMsPerHour = 3'600'000;
constexpr double kMsPerMinute = 60'000;
constexpr double kMsPerSecond = 1'000;

// The low 16 bits of a whole number of any size (the fields of TimeParts keep no more).
std::uint16_t Low16(double whole) {
  const double wrapped = std::fmod(whole, 65536.0);
  return static_cast<std::uint16_t>(wrapped < 0 ? wrapped + 65536.0 : wrapped);
}

// The whole number nearest to `value`, a half to the even neighbour, as plain signed decimal.
std::string RoundedDecimal(double value) {
  char text[32];
  const double whole = std::nearbyint(value) + 0.0;  // + 0.0 turns -0 into 0
  std::snprintf(text, sizeof text, "%.0f", whole);
  return text;
}

}  // namespace

std::int64_t TimePartsToMs(const TimeParts& t) {
  return std::int64_t{t.hours} * 3'600'000 + std::int64_t{t.minutes} * 60'000 +
         std::int64_t{t.seconds} * 1'000 + t.milliseconds;
}

TimeParts SplitDuration(double ms) {
  TimeParts t;
  t.hours = Low16(std::trunc(ms / kMsPerHour));
  ms -= t.hours * kMsPerHour;
  t.minutes = Low16(std::trunc(ms / kMsPerMinute));
  ms -= t.minutes * kMsPerMinute;
  t.seconds = Low16(std::trunc(ms / kMsPerSecond));
  ms -= t.seconds * kMsPerSecond;
  t.milliseconds = Low16(std::trunc(ms));
  return t;
}

std::string FormatDuration(const TimeParts& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%u:%02u:%02u", unsigned{t.hours}, unsigned{t.minutes},
                unsigned{t.seconds});
  return text;
}

std::string FormatByteCount(double bytes, char decimal_separator) {
  std::string_view unit = " b";
  double value = bytes;
  if (bytes >= 1'048'576) {
    value = bytes / 1024 / 1024;
    unit = " Mb";
  } else if (bytes >= 1024) {
    value = bytes / 1024;
    unit = " kb";
  }
  // One decimal, a half going upwards: 1,280 bytes are 1.25 kb and show as 1.3.
  const double tenths = std::floor(value * 10 + 0.5);
  char text[48];
  std::snprintf(text, sizeof text, "%5.1f", tenths / 10);
  std::string result(text);
  if (const auto point = result.find('.'); point != std::string::npos) {
    result[point] = decimal_separator;
  }
  result += unit;
  return result;
}

std::string PercentText(double done, double total) {
  if (total <= 0) return "???";
  return RoundedDecimal(done * 100 / total) + "%";
}

std::string SpeedText(double kilobytes_per_second) {
  return RoundedDecimal(kilobytes_per_second) + " kbps";
}

namespace {

// The longest duration the display fields can hold: 65,535 hours and a moment less.
constexpr double kLongestShownMs = 65535.0 * 3'600'000 - 1;

std::string DurationText(double ms) {
  return FormatDuration(SplitDuration(std::clamp(ms, 0.0, kLongestShownMs)));
}

std::string NonNegativeSpeedText(double kilobytes_per_second) {
  return SpeedText(std::max(0.0, kilobytes_per_second));
}

}  // namespace

FigureTexts FormatFigures(const RefreshFigures& figures, char decimal_separator) {
  return FigureTexts{
      .elapsed = DurationText(static_cast<double>(figures.elapsed_ms)),
      .expected = DurationText(figures.expected_ms),
      .current_speed = NonNegativeSpeedText(figures.current_speed),
      .average_speed = NonNegativeSpeedText(figures.average_speed),
      .total = FormatByteCount(static_cast<double>(figures.total), decimal_separator),
      .copied = FormatByteCount(static_cast<double>(figures.done), decimal_separator),
  };
}

}  // namespace tarnbeck::engine
