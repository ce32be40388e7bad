#include "ui/widest_texts.h"

namespace tarnbeck::ui {
namespace {

// The longest duration the display fields hold (65,535 hours less a moment).
constexpr std::string_view kDurations[] = {"65535:59:59"};
// About 9.5 GB a second: past what a disk of today sustains.
constexpr std::string_view kSpeeds[] = {"9999999 kbps"};
// About 97 GB, with either decimal separator.
constexpr std::string_view kAmounts[] = {"99999.9 Mb", "99999,9 Mb"};
constexpr std::string_view kPercents[] = {"100%", "???"};

}  // namespace

std::span<const std::string_view> WidestTexts(std::string_view name) {
  if (name == "V_El_Time" || name == "V_Es_Time") return kDurations;
  if (name == "V_CurrentSpeed" || name == "V_AverSpeed") return kSpeeds;
  if (name == "V_IsCopied" || name == "V_TotalSize") return kAmounts;
  if (name == "V_FilePercent" || name == "V_JobPercent") return kPercents;
  return {};
}

}  // namespace tarnbeck::ui
