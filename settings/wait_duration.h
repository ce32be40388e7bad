// The bound of the wait for a file that went away with its device, as the settings file and
// tarnbeck-cli's --wait-for-device write it: a whole number with a unit, "ms", "s", "m" or "h"
// ("30m", "2s", "1500ms"); a number without a unit is seconds; "0" ends such a file at once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnbeck::settings {

// The duration in milliseconds; nullopt for a text that is not one (no digits, a sign, an
// unknown unit, more than a year).
std::optional<std::int64_t> ParseWaitDuration(std::string_view text);

// The duration in the largest unit that writes it whole ("30m", "90s", "1500ms", "0").
std::string FormatWaitDuration(std::int64_t ms);

}  // namespace tarnbeck::settings
