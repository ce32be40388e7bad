/*
 * Converts text between the program's UTF-8 and the system's UTF-16, and turns paths into names
 * the system accepts. SystemName converts with Wide; a path of 248 units or more that has no
 * prefix is made absolute by FullWidePath before the long prefix goes on. WithoutLongPrefix takes
 * that prefix off names the system gives back.
 */
#include "platform/win32/wide.h"

#include <windows.h>

#include <vector>

namespace tarnbeck::platform::win32 {
namespace {

// Longer than this, a folder cannot be created by its short name (MAX_PATH less room for an
// 8.3 file name), so every path from here on gets the long form.
constexpr std::size_t kShortPathLimit = MAX_PATH - 12;

constexpr std::wstring_view kLongPrefix = L"\\\\?\\";
constexpr std::wstring_view kLongUncPrefix = L"\\\\?\\UNC\\";
constexpr std::wstring_view kDevicePrefix = L"\\\\.\\";

// The absolute, normalised form of `path` (separators as '\', "." and ".." resolved).
std::wstring FullWidePath(const std::wstring& path) {
  std::vector<wchar_t> buffer(MAX_PATH);
  // When the buffer is too small, GetFullPathNameW returns the size it needs, terminator included,
  // so the loop grows the buffer and asks again; a return below the buffer size is the finished
  // length.
  for (;;) {
    const DWORD n =
        GetFullPathNameW(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    if (n == 0) return path;
    if (n < buffer.size()) return std::wstring(buffer.data(), n);
    buffer.resize(n);
  }
}

}  // namespace

std::wstring Wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  // The first call, with no buffer, only counts the UTF-16 units; the second call fills exactly
  // that many.
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), n);
  return wide;
}

std::string Utf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), n, nullptr, nullptr);
  return utf8;
}

std::wstring SystemName(const std::string& path) {
  if (path.find('\0') != std::string::npos) return {};
  std::wstring wide = Wide(path);
  if (wide.size() < kShortPathLimit || wide.starts_with(kLongPrefix) ||
      wide.starts_with(kDevicePrefix)) {
    return wide;
  }
  std::wstring full = FullWidePath(wide);
  if (full.starts_with(kLongPrefix) || full.starts_with(kDevicePrefix)) return full;
  // A full path starting "\\" names a share: "\\host\share\f" becomes "\\?\UNC\host\share\f".
  if (full.starts_with(L"\\\\")) return std::wstring(kLongUncPrefix) + full.substr(2);
  return std::wstring(kLongPrefix) + full;
}

std::wstring WithoutLongPrefix(std::wstring path) {
  // "\\?\UNC\host\share" comes back as "\\host\share"; the UNC prefix is tested first because it
  // also starts with the plain one.
  if (path.starts_with(kLongUncPrefix)) return L"\\\\" + path.substr(kLongUncPrefix.size());
  if (path.starts_with(kLongPrefix)) return path.substr(kLongPrefix.size());
  return path;
}

}  // namespace tarnbeck::platform::win32
