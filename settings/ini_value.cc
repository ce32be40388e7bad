#include "settings/ini_value.h"

#include <cstddef>

#include "settings/text_encoding.h"

namespace tarnbeck::settings {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The value of a hex digit of either case; -1 for any other character.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

// The length of the well-formed UTF-8 character that starts at `at`; 0 when none does.
std::size_t CharacterLength(std::string_view text, std::size_t at) {
  const auto first = static_cast<unsigned char>(text[at]);
  const std::size_t length = first < 0x80 ? 1 : first < 0xE0 ? 2 : first < 0xF0 ? 3 : 4;
  if (text.size() - at < length || !IsValidUtf8(text.substr(at, length))) return 0;
  return length;
}

}  // namespace

std::string EncodeValue(std::string_view value) {
  // The blanks and tabs that a reader would trim: those before the first and after the last
  // other character (all of them when there is no other).
  std::size_t first_kept = 0;
  while (first_kept < value.size() && IsBlankOrTab(value[first_kept])) ++first_kept;
  std::size_t end_kept = value.size();
  while (end_kept > first_kept && IsBlankOrTab(value[end_kept - 1])) --end_kept;

  std::string stored;
  stored.reserve(value.size());
  std::size_t i = 0;
  while (i < value.size()) {
    const auto byte = static_cast<unsigned char>(value[i]);
    if (byte >= 0x80) {
      // A whole character is kept as it is; a stray byte is written as %XX.
      const std::size_t length = CharacterLength(value, i);
      if (length > 0) {
        stored.append(value.substr(i, length));
        i += length;
        continue;
      }
    }
    const bool at_either_end = i == 0 || i + 1 == value.size();
    const bool escaped = byte == '%' || byte < 0x20 || byte >= 0x7F || i < first_kept ||
                         i >= end_kept || (byte == '"' && at_either_end);
    if (escaped) {
      stored += '%';
      stored += kHexDigits[byte >> 4];
      stored += kHexDigits[byte & 0x0F];
    } else {
      stored += value[i];
    }
    ++i;
  }
  return stored;
}

std::string DecodeValue(std::string_view stored) {
  std::string value;
  value.reserve(stored.size());
  std::size_t i = 0;
  while (i < stored.size()) {
    if (stored[i] == '%' && stored.size() - i >= 3) {
      const int high = HexValue(stored[i + 1]);
      const int low = HexValue(stored[i + 2]);
      if (high >= 0 && low >= 0) {
        value += static_cast<char>(high * 16 + low);
        i += 3;
        continue;
      }
    }
    value += stored[i++];
  }
  return value;
}

}  // namespace tarnbeck::settings
