#include "settings/text_case.h"

#include <cstdint>

namespace tarnbeck::settings {
namespace {

// Decodes the UTF-8 character at `at` and moves past it; a byte that starts no valid two-byte
// Cyrillic or ASCII character is taken alone, as itself.
char32_t NextFolded(std::string_view text, std::size_t& at) {
  const auto first = static_cast<unsigned char>(text[at]);
  if (first < 0x80) {
    ++at;
    return (first >= 'A' && first <= 'Z') ? static_cast<char32_t>(first + 32) : first;
  }
  if ((first & 0xE0) == 0xC0 && at + 1 < text.size()) {
    const auto second = static_cast<unsigned char>(text[at + 1]);
    if ((second & 0xC0) == 0x80) {
      at += 2;
      const char32_t c = (static_cast<char32_t>(first & 0x1F) << 6) | (second & 0x3F);
      if (c >= 0x0410 && c <= 0x042F) return c + 0x20;  // А..Я -> а..я
      if (c >= 0x0400 && c <= 0x040F) return c + 0x50;  // Ѐ..Џ -> ѐ..џ (Ё -> ё)
      return c;
    }
  }
  ++at;
  return 0x110000u + first;  // outside Unicode: a stray byte equals only itself
}

}  // namespace

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (NextFolded(a, i) != NextFolded(b, j)) return false;
  }
  return i == a.size() && j == b.size();
}

std::string AsciiUpper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return upper;
}

}  // namespace tarnbeck::settings
