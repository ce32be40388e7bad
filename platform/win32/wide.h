// Paths and texts at the boundary of the Win32 API: UTF-8 inside the program, UTF-16 for the
// system.
#pragma once

#include <string>
#include <string_view>

namespace tarnbeck::platform::win32 {

// UTF-8 to UTF-16; a byte that is not UTF-8 becomes U+FFFD.
std::wstring Wide(std::string_view utf8);
// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf8(std::wstring_view wide);

// The name to hand to the system for `path`: in UTF-16, and made absolute with the "\\?\" (or
// "\\?\UNC\") prefix when it is too long for the system's short form, so that a path of any
// length can be opened. Device names ("\\.\..."), prefixed paths and short paths are handed over
// as written. A path holding a NUL names no file: it is handed over as the empty name, which
// every call refuses as not found.
std::wstring SystemName(const std::string& path);

// `path` without the "\\?\" (or "\\?\UNC\" as "\\") prefix that the system may give back.
std::wstring WithoutLongPrefix(std::wstring path);

}  // namespace tarnbeck::platform::win32
