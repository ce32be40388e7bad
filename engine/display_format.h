// The engine's clock values and display formats: durations, byte counts, percentages, speeds.
// Pure functions; any thread.
#pragma once

#include <cstdint>
#include <string>

#include "engine/progress.h"

namespace tarnbeck::engine {

// A duration split into its display fields. Each field keeps the low 16 bits of its value.
struct TimeParts {
  std::uint16_t hours = 0;
  std::uint16_t minutes = 0;
  std::uint16_t seconds = 0;
  std::uint16_t milliseconds = 0;
  bool operator==(const TimeParts&) const = default;
};

// hours x 3,600,000 + minutes x 60,000 + seconds x 1,000 + milliseconds.
std::int64_t TimePartsToMs(const TimeParts& t);

// Splits a duration in milliseconds, truncating each step toward zero. For 0 <= ms below 65,536
// hours, TimePartsToMs(SplitDuration(ms)) == trunc(ms).
TimeParts SplitDuration(double ms);

// "H:MM:SS": hours without leading zeros; milliseconds are not shown. 3,723,456 ms -> "1:02:03".
std::string FormatDuration(const TimeParts& t);

// "%5.1f" of the count in b, kb (1,024) or Mb (1,048,576), with the unit after a blank:
// 1,280 -> "  1.3 kb". The one decimal is rounded half up; `decimal_separator` stands for the
// point.
std::string FormatByteCount(double bytes, char decimal_separator);

// "N%" for done x 100 / total rounded to a whole number (a half to the even neighbour);
// "???" when total is 0 or less.
std::string PercentText(double done, double total);

// "N kbps" for a speed in kilobytes (1,024 bytes) per second, rounded to a whole number (a half
// to the even neighbour).
std::string SpeedText(double kilobytes_per_second);

// The six value labels' texts for a refresh of the figures.
struct FigureTexts {
  std::string elapsed;        // V_El_Time
  std::string expected;       // V_Es_Time
  std::string current_speed;  // V_CurrentSpeed
  std::string average_speed;  // V_AverSpeed
  std::string total;          // V_TotalSize
  std::string copied;         // V_IsCopied
};

// The figures as the user sees them: durations within 0 .. 65,535 hours, a negative or undefined
// speed as 0, amounts with FormatByteCount.
FigureTexts FormatFigures(const RefreshFigures& figures, char decimal_separator);

}  // namespace tarnbeck::engine
