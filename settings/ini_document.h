// An INI text, read and written the way the settings and language files need.
//
// Sections are "[name]" lines, values "key=value" lines; section and key names match without
// regard to letter case (ASCII and Cyrillic letters). Reading takes the first matching section
// and, in it, the first matching key; blanks around names and values are dropped, a value in
// double quotes loses them, and lines starting with ';' or '#' are comments. Writing one key
// changes that key's line only (or adds the key, or the section and the key), so every other line
// stays byte for byte as it was, line ends included.
//
// Encoding: a text that is valid UTF-8 (with or without a byte-order mark) is kept as it is; any
// other text is taken as Windows-1251 and converted, so that Serialize() gives the whole file in
// UTF-8. Values are stored in the form of ini_value.h, so any value round-trips and none can add a
// line, a key or a section. Not thread-safe: one owner at a time.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnbeck::settings {

class IniDocument {
 public:
  // An empty document.
  IniDocument() = default;
  // The document of a file's bytes.
  static IniDocument Parse(std::string_view bytes);

  // The value stored for the key, decoded; nullopt when the section or the key is missing.
  std::optional<std::string> Get(std::string_view section, std::string_view key) const;
  // The value, or `fallback` when it is missing.
  std::string GetText(std::string_view section, std::string_view key,
                      std::string_view fallback) const;
  // The value read as a whole number (an optional sign and decimal digits at its start; 0 when
  // it starts with none), or `fallback` when it is missing.
  int GetInt(std::string_view section, std::string_view key, int fallback) const;

  // Stores the value, adding the key and the section where they are missing.
  void Set(std::string_view section, std::string_view key, std::string_view value);

  // The whole text, UTF-8.
  std::string Serialize() const;
  // True when the bytes given to Parse were not UTF-8 and were read as Windows-1251.
  bool read_as_windows_1251() const { return read_as_windows_1251_; }

 private:
  std::vector<std::string> lines_;  // each with its own line end, if it had one
  bool read_as_windows_1251_ = false;
};

}  // namespace tarnbeck::settings
