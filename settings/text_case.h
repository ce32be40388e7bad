// Comparing names without regard to letter case, as the settings and language files need.
#pragma once

#include <string>
#include <string_view>

namespace tarnbeck::settings {

// True when both UTF-8 texts are equal once ASCII and Cyrillic letters are folded to one case;
// every other character compares exactly.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

// The text with the ASCII letters a to z upper-cased, and nothing else changed.
std::string AsciiUpper(std::string_view text);

}  // namespace tarnbeck::settings
