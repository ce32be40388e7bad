// UTF-8 and the Windows-1251 code page.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarnbeck::settings {

// True when `bytes` are well-formed UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// The number of characters of a UTF-8 text (bytes that do not continue a character).
std::size_t Utf8CharacterCount(std::string_view text);

// The text cut after its first `max_characters` characters, between two characters.
std::string CutToCharacters(std::string text, std::size_t max_characters);

// Windows-1251 bytes in UTF-8. Every byte maps to a character (0x98, unassigned, to U+FFFD).
std::string Windows1251ToUtf8(std::string_view bytes);

}  // namespace tarnbeck::settings
