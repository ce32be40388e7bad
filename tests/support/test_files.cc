/*
 * Pseudo-random contents come from one ByteStream per file, so writing in 1 MiB chunks gives the
 * same bytes as RandomBytes in one piece. Files are opened through FsPath, so that UTF-8 paths
 * survive on Windows. The comparisons read both files chunk by chunk rather than whole. FileSize
 * returns -1 on any error, which SameContents and IsPrefixOf treat as false.
 */
#include "tests/support/test_files.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace tarnbeck::testing {
namespace {

// xorshift32 over 4-byte words: fast, and position-stable so prefixes agree.
class ByteStream {
 public:
  // xorshift maps 0 to 0 forever, so a zero seed is replaced by a fixed nonzero state.
  explicit ByteStream(std::uint32_t seed) : state_(seed == 0 ? 0x9e3779b9u : seed) {}
  void Fill(char* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      // used_ starts at 4, so the first byte steps the generator; each word then gives four bytes,
      // lowest first: 0x11223344 yields 0x44, 0x33, 0x22, 0x11.
      if (used_ == 4) {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        word_ = state_;
        used_ = 0;
      }
      out[i] = static_cast<char>((word_ >> (8 * used_++)) & 0xffu);
    }
  }

 private:
  std::uint32_t state_;
  std::uint32_t word_ = 0;
  int used_ = 4;
};

// 1 MiB is the most that WriteRandomFile and the comparisons hold of a file at once.
constexpr std::size_t kChunk = 1 << 20;

}  // namespace

std::filesystem::path FsPath(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string NativePath(std::string path) {
#ifdef _WIN32
  std::replace(path.begin(), path.end(), '/', '\\');
#endif
  return path;
}

std::string RandomBytes(std::int64_t size, std::uint32_t seed) {
  std::string bytes(static_cast<std::size_t>(size), '\0');
  ByteStream(seed).Fill(bytes.data(), bytes.size());
  return bytes;
}

void WriteFile(const std::string& path, const std::string& contents) {
  std::ofstream out(FsPath(path), std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

void AppendFile(const std::string& path, const std::string& contents) {
  std::ofstream out(FsPath(path), std::ios::binary | std::ios::app);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  if (!out) throw std::runtime_error("cannot append to " + path);
}

std::string ReadTail(const std::string& path, std::int64_t length) {
  std::ifstream in(FsPath(path), std::ios::binary);
  // Seeks `length` bytes back from the end; a file shorter than that leaves the stream failed, and
  // the check below throws.
  in.seekg(-length, std::ios::end);
  std::string tail(static_cast<std::size_t>(length), '\0');
  in.read(tail.data(), static_cast<std::streamsize>(length));
  if (!in) throw std::runtime_error("cannot read the tail of " + path);
  return tail;
}

void WriteRandomFile(const std::string& path, std::int64_t size, std::uint32_t seed) {
  std::ofstream out(FsPath(path), std::ios::binary | std::ios::trunc);
  ByteStream stream(seed);
  std::vector<char> chunk(kChunk);
  // The one stream runs across chunks; for a size of 0 or less the loop does not run and an empty
  // file is left.
  for (std::int64_t left = size; left > 0;) {
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(left, kChunk));
    stream.Fill(chunk.data(), n);
    out.write(chunk.data(), static_cast<std::streamsize>(n));
    left -= static_cast<std::int64_t>(n);
  }
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(FsPath(path), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::int64_t FileSize(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(FsPath(path), error);
  return error ? -1 : static_cast<std::int64_t>(size);
}

namespace {

// Compares the first `length` bytes of both files chunk by chunk.
bool SameHead(const std::string& a, const std::string& b, std::int64_t length) {
  std::ifstream in_a(FsPath(a), std::ios::binary);
  std::ifstream in_b(FsPath(b), std::ios::binary);
  if (!in_a || !in_b) return false;
  std::vector<char> buf_a(kChunk);
  std::vector<char> buf_b(kChunk);
  for (std::int64_t left = length; left > 0;) {
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(left, kChunk));
    in_a.read(buf_a.data(), static_cast<std::streamsize>(n));
    in_b.read(buf_b.data(), static_cast<std::streamsize>(n));
    // A short read also fails here, so a file shorter than `length` counts as different.
    if (!in_a || !in_b ||
        !std::equal(buf_a.begin(), buf_a.begin() + static_cast<std::ptrdiff_t>(n), buf_b.begin())) {
      return false;
    }
    left -= static_cast<std::int64_t>(n);
  }
  return true;
}

}  // namespace

bool SameContents(const std::string& a, const std::string& b) {
  const std::int64_t size = FileSize(a);
  // Sizes come first, so unequal sizes skip the read; a missing `a` gives -1 and false even when
  // `b` is missing too.
  return size >= 0 && size == FileSize(b) && SameHead(a, b, size);
}

bool IsPrefixOf(const std::string& prefix, const std::string& whole) {
  const std::int64_t size = FileSize(prefix);
  // A missing `whole` gives -1, which is below any size, so the comparison fails.
  return size >= 0 && size <= FileSize(whole) && SameHead(prefix, whole, size);
}

std::string DescribeDifference(const std::string& a, const std::string& b) {
  std::string text = "sizes " + std::to_string(FileSize(a)) + " and " + std::to_string(FileSize(b));
  std::ifstream in_a(FsPath(a), std::ios::binary);
  std::ifstream in_b(FsPath(b), std::ios::binary);
  if (!in_a || !in_b) return text;
  std::vector<char> buf_a(kChunk);
  std::vector<char> buf_b(kChunk);
  const auto chunk = static_cast<std::streamsize>(kChunk);
  std::int64_t at = 0;
  for (;;) {
    const std::streamsize n_a = in_a.read(buf_a.data(), chunk).gcount();
    const std::streamsize n_b = in_b.read(buf_b.data(), chunk).gcount();
    const auto n = std::min(n_a, n_b);
    const auto diff = std::mismatch(buf_a.begin(), buf_a.begin() + n, buf_b.begin());
    if (diff.first != buf_a.begin() + n) {
      // The offset within this chunk; `at` adds the bytes of earlier chunks.
      const auto from = diff.second - buf_b.begin();
      // Counts the zero bytes of `b` from the difference to the end of what this chunk read of
      // `b`.
      const auto zeros =
          std::find_if(diff.second, buf_b.begin() + n_b, [](char c) { return c != 0; }) -
          diff.second;
      return text + ", first difference at byte " + std::to_string(at + from) + ", then " +
             std::to_string(zeros) + " zero bytes in the second (within its chunk)";
    }
    // With no difference in the common part, a short read means a file has ended. For sizes 1 MiB
    // + 10 and 1 MiB + 5, the second round reads 10 and 5, n is 5, and this returns.
    if (n < chunk) return text + ", one is a prefix of the other";
    at += n;
  }
}

}  // namespace tarnbeck::testing
