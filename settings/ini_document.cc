#include "settings/ini_document.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>

#include "settings/ini_value.h"
#include "settings/text_case.h"
#include "settings/text_encoding.h"

namespace tarnbeck::settings {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The line end at the end of a stored line: "\r\n", "\n", "\r" or "" for a last line without one.
// A line holds no other CR or LF.
std::string_view LineEnd(std::string_view line) {
  std::size_t length = 0;
  if (!line.empty() && line.back() == '\n') ++length;
  if (line.size() > length && line[line.size() - length - 1] == '\r') ++length;
  return line.substr(line.size() - length);
}

enum class LineKind { kOther, kSection, kKey };

// What a stored line means to a reader. Views point into the line.
struct LineMeaning {
  LineKind kind = LineKind::kOther;
  std::string_view name;      // the section's or the key's, trimmed
  std::string_view value;     // a key's stored value, trimmed and out of its quotes
  std::size_t equals_at = 0;  // a key line's '=', counted from the start of the line
};

// `first` for the first line of the file, which may start with a byte-order mark.
LineMeaning Meaning(std::string_view line, bool first) {
  std::string_view text = line.substr(0, line.size() - LineEnd(line).size());
  if (first && text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  const std::size_t offset = line.size() - LineEnd(line).size() - text.size();

  LineMeaning meaning;
  const std::string_view body = Trimmed(text);
  if (body.empty() || body.front() == ';' || body.front() == '#') return meaning;
  if (body.front() == '[') {
    // Whatever follows the ']' does not count; without one the line means nothing.
    const std::size_t close = body.find(']');
    if (close == std::string_view::npos) return meaning;
    meaning.kind = LineKind::kSection;
    meaning.name = Trimmed(body.substr(1, close - 1));
    return meaning;
  }
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) return meaning;
  meaning.kind = LineKind::kKey;
  meaning.name = Trimmed(text.substr(0, equals));
  meaning.equals_at = offset + equals;
  std::string_view value = Trimmed(text.substr(equals + 1));
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    value = value.substr(1, value.size() - 2);
  }
  meaning.value = value;
  return meaning;
}

// Names that a reader would take back as they were given. Others are not stored: a section name
// with ']' or a line end, or a key with '=' or a line end, would change other lines' meaning, and
// a name that is not UTF-8 would make the whole file read as Windows-1251.
bool StorableNames(std::string_view section, std::string_view key) {
  if (!IsValidUtf8(section) || !IsValidUtf8(key)) return false;
  if (section.find_first_of("]\r\n") != std::string_view::npos) return false;
  if (key.empty() || key.find_first_of("=\r\n") != std::string_view::npos) return false;
  return key.front() != '[' && key.front() != ';' && key.front() != '#';
}

}  // namespace

IniDocument IniDocument::Parse(std::string_view bytes) {
  IniDocument document;
  std::string converted;
  if (!IsValidUtf8(bytes)) {
    // Line ends are ASCII and stay as they are, so the text converts as a whole.
    converted = Windows1251ToUtf8(bytes);
    bytes = converted;
    document.read_as_windows_1251_ = true;
  }
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      end = bytes.size();
    } else if (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n') {
      end += 2;
    } else {
      end += 1;
    }
    document.lines_.emplace_back(bytes.substr(start, end - start));
    start = end;
  }
  return document;
}

std::optional<std::string> IniDocument::Get(std::string_view section, std::string_view key) const {
  section = Trimmed(section);
  key = Trimmed(key);
  std::size_t at = 0;
  // The first matching section only.
  for (; at < lines_.size(); ++at) {
    const LineMeaning meaning = Meaning(lines_[at], at == 0);
    if (meaning.kind == LineKind::kSection && EqualsIgnoringCase(meaning.name, section)) break;
  }
  for (++at; at < lines_.size(); ++at) {
    const LineMeaning meaning = Meaning(lines_[at], false);
    if (meaning.kind == LineKind::kSection) break;
    if (meaning.kind == LineKind::kKey && EqualsIgnoringCase(meaning.name, key)) {
      return DecodeValue(meaning.value);
    }
  }
  return std::nullopt;
}

std::string IniDocument::GetText(std::string_view section, std::string_view key,
                                 std::string_view fallback) const {
  std::optional<std::string> value = Get(section, key);
  return value ? std::move(*value) : std::string(fallback);
}

int IniDocument::GetInt(std::string_view section, std::string_view key, int fallback) const {
  const std::optional<std::string> value = Get(section, key);
  if (!value) return fallback;
  const std::string_view text = *value;
  std::size_t at = 0;
  while (at < text.size() && IsBlank(text[at])) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  // Counted up to just past the range of int, then held there.
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<int>::max()} + 1;
  std::int64_t magnitude = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    magnitude = magnitude * 10 + (text[at] - '0');
    if (magnitude > kLimit) magnitude = kLimit;
  }
  if (negative) return static_cast<int>(-magnitude);  // -kLimit is the least int
  return static_cast<int>(magnitude < kLimit ? magnitude : kLimit - 1);
}

void IniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
  section = Trimmed(section);
  key = Trimmed(key);
  if (!StorableNames(section, key)) return;
  const std::string stored = EncodeValue(value);

  // New lines end like the file's first line.
  std::string line_end = "\n";
  for (const std::string& line : lines_) {
    if (!LineEnd(line).empty()) {
      line_end = LineEnd(line);
      break;
    }
  }
  std::string key_line = std::string(key) + '=' + stored + line_end;

  std::size_t at = 0;
  for (; at < lines_.size(); ++at) {
    const LineMeaning meaning = Meaning(lines_[at], at == 0);
    if (meaning.kind == LineKind::kSection && EqualsIgnoringCase(meaning.name, section)) break;
  }
  if (at == lines_.size()) {
    // A file that holds nothing but the byte-order mark needs no line end after it.
    const bool only_mark = lines_.size() == 1 && lines_[0] == kByteOrderMark;
    if (!lines_.empty() && LineEnd(lines_.back()).empty() && !only_mark) {
      lines_.back() += line_end;
    }
    lines_.push_back('[' + std::string(section) + ']' + line_end);
    lines_.push_back(std::move(key_line));
    return;
  }

  std::size_t last_key = at;
  for (++at; at < lines_.size(); ++at) {
    const LineMeaning meaning = Meaning(lines_[at], false);
    if (meaning.kind == LineKind::kSection) break;
    if (meaning.kind != LineKind::kKey) continue;
    if (EqualsIgnoringCase(meaning.name, key)) {
      // Only the value changes: the key as the file spells it and the line end stay.
      std::string& line = lines_[at];
      const std::string end(LineEnd(line));
      line.replace(meaning.equals_at + 1, std::string::npos, stored);
      line += end;
      return;
    }
    last_key = at;
  }
  if (LineEnd(lines_[last_key]).empty()) lines_[last_key] += line_end;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(last_key + 1), std::move(key_line));
}

std::string IniDocument::Serialize() const {
  std::size_t size = 0;
  for (const std::string& line : lines_) size += line.size();
  std::string text;
  text.reserve(size);
  for (const std::string& line : lines_) text += line;
  return text;
}

}  // namespace tarnbeck::settings
