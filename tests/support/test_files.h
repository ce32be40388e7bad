// Real files with known contents, and comparisons of whole files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace tarnbeck::testing {

// The bytes of a pseudo-random file of `size` bytes for `seed`: the same seed gives the same
// bytes, and any prefix of a larger file equals the smaller one.
std::string RandomBytes(std::int64_t size, std::uint32_t seed = 1);

// `path`, written with '/' as the tests write their paths and tables, with the system's separator
// instead (a backslash on Windows).
std::string NativePath(std::string path);
// A UTF-8 path as the standard library's path (on Windows a narrow text would be taken in the ANSI
// code page).
std::filesystem::path FsPath(const std::string& utf8);

// Writes `contents` to `path`, replacing the file.
void WriteFile(const std::string& path, const std::string& contents);
// Appends `contents` to `path`.
void AppendFile(const std::string& path, const std::string& contents);
// The last `length` bytes of the file.
std::string ReadTail(const std::string& path, std::int64_t length);
// Writes RandomBytes(size, seed) to `path` without holding it all in memory.
void WriteRandomFile(const std::string& path, std::int64_t size, std::uint32_t seed = 1);
// The whole file; throws when it cannot be read.
std::string ReadFile(const std::string& path);
// The size of the file, or -1 when there is none.
std::int64_t FileSize(const std::string& path);
// True when both files exist and hold the same bytes.
bool SameContents(const std::string& a, const std::string& b);
// For a failure's message: both sizes, where the files first differ, and how many bytes of `b`
// from there are zeros (a hole or a page filled in by a short read shows as a run of them).
std::string DescribeDifference(const std::string& a, const std::string& b);
// True when `prefix` holds the first bytes of `whole` (an empty file is a prefix of anything).
bool IsPrefixOf(const std::string& prefix, const std::string& whole);

}  // namespace tarnbeck::testing
