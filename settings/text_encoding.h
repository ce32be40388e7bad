// UTF-8 and the Windows-1251 code page.
#pragma once

#include <string>
#include <string_view>

namespace tarnbeck::settings {

// True when `bytes` are well-formed UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// Windows-1251 bytes in UTF-8. Every byte maps to a character (0x98, unassigned, to U+FFFD).
std::string Windows1251ToUtf8(std::string_view bytes);

}  // namespace tarnbeck::settings
