#include "platform/win32/win32_file.h"

#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <limits>
#include <utility>

#include "platform/win32/errors.h"
#include "platform/win32/wide.h"

namespace tarnbeck::platform::win32 {
namespace {

// One call moves at most this much: ReadFile and WriteFile count in 32 bits.
constexpr std::size_t kMaxCall = 1u << 30;

// File times of Windows (100 ns steps since 1601) as the program's nanoseconds since 1970.
// 1601-01-01 to 1970-01-01 in 100 ns steps.
constexpr std::int64_t kEpochDifference = 116444736000000000;

std::int64_t NanosecondsOf(const FILETIME& time) {
  const auto steps = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
  return (steps - kEpochDifference) * 100;
}

// Rounded down to the 100 ns step that the file systems of Windows keep.
FILETIME FileTimeOf(std::int64_t nanoseconds) {
  std::int64_t steps = nanoseconds / 100;
  if (nanoseconds % 100 < 0) --steps;
  const auto value = static_cast<std::uint64_t>(steps + kEpochDifference);
  FILETIME time{};
  time.dwLowDateTime = static_cast<DWORD>(value & 0xFFFFFFFFu);
  time.dwHighDateTime = static_cast<DWORD>(value >> 32);
  return time;
}

OVERLAPPED At(std::int64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  return at;
}

Status Unsupported(std::string_view what, const std::string& path) {
  return Status::Error(ErrorKind::kUnsupported, std::string(what) + ": " + path);
}

}  // namespace

Win32File::Win32File(void* handle, std::string path) : handle_(handle), path_(std::move(path)) {}

Win32File::~Win32File() { CloseHandle(handle_); }

Result<std::int64_t> Win32File::Read(std::span<std::byte> buffer) {
  const Result<std::int64_t> n = ReadAt(position_, buffer.first(std::min(buffer.size(), kMaxCall)));
  if (n.ok()) position_ += n.value();
  return n;
}

Result<std::int64_t> Win32File::ReadAt(std::int64_t offset, std::span<std::byte> buffer) {
  std::size_t done = 0;
  while (done < buffer.size()) {
    OVERLAPPED at = At(offset + static_cast<std::int64_t>(done));
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(std::min(buffer.size() - done, kMaxCall));
    if (!ReadFile(handle_, buffer.data() + done, want, &n, &at)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      return LastErrorStatus("read", path_);
    }
    if (n == 0) break;
    done += n;
  }
  return static_cast<std::int64_t>(done);
}

Result<std::int64_t> Win32File::Write(std::span<const std::byte> data) {
  std::size_t done = 0;
  while (done < data.size()) {
    OVERLAPPED at = At(position_);
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(std::min(data.size() - done, kMaxCall));
    const bool written = WriteFile(handle_, data.data() + done, want, &n, &at);
    const DWORD error = written ? ERROR_SUCCESS : GetLastError();
    done += n;
    position_ += n;
    if (written && n > 0) continue;
    // The bytes already written are in the file and the position is past them: report them, so
    // that the caller's count stays the file's position. Only a failure before any byte is one.
    if (done > 0) break;
    if (written) return Status::Error(ErrorKind::kDiskFull, "write '" + path_ + "': no byte taken");
    return Win32Status(error, "write", path_);
  }
  return static_cast<std::int64_t>(done);
}

Status Win32File::Seek(std::int64_t offset) {
  if (offset < 0) return Win32Status(ERROR_NEGATIVE_SEEK, "seek", path_);
  position_ = offset;
  return Status::Ok();
}

Result<std::int64_t> Win32File::Size() {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(handle_, &size)) return LastErrorStatus("look at", path_);
  return static_cast<std::int64_t>(size.QuadPart);
}

Result<FileIdentity> Win32File::Identity() {
  const Result<FileInfo> info = Info();
  if (!info.ok()) return info.status();
  return info.value().identity;
}

Result<FileInfo> Win32File::Info() {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle_, &info)) return LastErrorStatus("look at", path_);
  return FileInfo{
      .size = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) |
                                        info.nFileSizeLow),
      .identity = FileIdentity{info.dwVolumeSerialNumber,
                               (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) |
                                   info.nFileIndexLow},
      .modified_ns = NanosecondsOf(info.ftLastWriteTime),
  };
}

Status Win32File::Sync() {
  if (!FlushFileBuffers(handle_)) return LastErrorStatus("flush", path_);
  return Status::Ok();
}

Status Win32File::StartWriteBack(std::int64_t, std::int64_t) { return Status::Ok(); }

Status Win32File::WaitWriteBack(std::int64_t, std::int64_t) { return Sync(); }

Status Win32File::SetModifiedTime(std::int64_t modified_ns) {
  const FILETIME time = FileTimeOf(modified_ns);
  if (!SetFileTime(handle_, nullptr, nullptr, &time))
    return LastErrorStatus("set the time of", path_);
  return Status::Ok();
}

Result<std::optional<std::vector<std::pair<std::int64_t, std::int64_t>>>> Win32File::AllocatedFrom(
    std::int64_t offset, std::int64_t size) {
  using Ranges = std::vector<std::pair<std::int64_t, std::int64_t>>;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle_, &info)) return LastErrorStatus("look at", path_);
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_SPARSE_FILE) == 0) return std::optional<Ranges>();
  Ranges ranges;
  FILE_ALLOCATED_RANGE_BUFFER query{};
  query.FileOffset.QuadPart = offset;
  query.Length.QuadPart = std::max<std::int64_t>(size - offset, 0);
  FILE_ALLOCATED_RANGE_BUFFER found[64];
  for (;;) {
    DWORD bytes = 0;
    const bool all = DeviceIoControl(handle_, FSCTL_QUERY_ALLOCATED_RANGES, &query, sizeof query,
                                     found, sizeof found, &bytes, nullptr);
    if (!all && GetLastError() != ERROR_MORE_DATA) {
      // A file system that keeps no ranges: the file is data up to its end.
      if (ErrorKindOf(GetLastError()) == ErrorKind::kUnsupported) return std::optional<Ranges>();
      return LastErrorStatus("look for holes in", path_);
    }
    const std::size_t count = bytes / sizeof(FILE_ALLOCATED_RANGE_BUFFER);
    for (std::size_t i = 0; i < count; ++i) {
      ranges.emplace_back(found[i].FileOffset.QuadPart,
                          found[i].FileOffset.QuadPart + found[i].Length.QuadPart);
    }
    if (all || count == 0) break;
    const std::int64_t next = ranges.back().second;
    query.Length.QuadPart =
        std::max<std::int64_t>(query.FileOffset.QuadPart + query.Length.QuadPart - next, 0);
    query.FileOffset.QuadPart = next;
  }
  return std::optional<Ranges>(std::move(ranges));
}

Result<std::int64_t> Win32File::NextHole(std::int64_t offset) {
  const Result<std::int64_t> size = Size();
  if (!size.ok()) return size;
  if (offset >= size.value()) return offset;  // at or past the end: the end is the next hole
  auto ranges = AllocatedFrom(offset, size.value());
  if (!ranges.ok()) return ranges.status();
  if (!ranges.value()) return size.value();
  std::int64_t at = offset;
  for (const auto& [start, end] : *ranges.value()) {
    if (start > at) break;
    at = std::max(at, end);
  }
  return std::min(at, size.value());
}

Result<std::int64_t> Win32File::NextData(std::int64_t offset) {
  const Result<std::int64_t> size = Size();
  if (!size.ok()) return size;
  if (offset >= size.value()) return size.value();
  auto ranges = AllocatedFrom(offset, size.value());
  if (!ranges.ok()) return ranges.status();
  if (!ranges.value()) return offset;
  for (const auto& [start, end] : *ranges.value()) {
    if (end > offset) return std::max(start, offset);
  }
  return size.value();  // no data after it: the end
}

Status Win32File::Truncate(std::int64_t length) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = length;
  if (!SetFileInformationByHandle(handle_, FileEndOfFileInfo, &end, sizeof end)) {
    return LastErrorStatus("cut", path_);
  }
  return Status::Ok();
}

Result<std::optional<std::string>> Win32File::ReadRecord() { return Unsupported("records", path_); }

Status Win32File::WriteRecord(std::string_view) { return Unsupported("records", path_); }

Status Win32File::RemoveRecord() { return Unsupported("records", path_); }

Status Win32File::RemoveWhileHeld() {
  // DeleteFileW would open the file again, which the destination's sharing refuses.
  FILE_DISPOSITION_INFO disposition{TRUE};
  if (!SetFileInformationByHandle(handle_, FileDispositionInfo, &disposition,
                                  sizeof(disposition))) {
    return LastErrorStatus("remove", path_);
  }
  return Status::Ok();
}

Result<std::unique_ptr<File>> OpenWin32File(const std::string& path, OpenMode mode) {
  DWORD access = GENERIC_READ | GENERIC_WRITE;
  DWORD share = 0;  // a destination: no other handle, of this program or another
  DWORD disposition = OPEN_EXISTING;
  if (mode == OpenMode::kSource) {
    // Others may read a source (a player that holds it open does not block its copy); none may
    // write it or delete it while it is copied.
    access = GENERIC_READ;
    share = FILE_SHARE_READ;
  } else if (mode == OpenMode::kNewDestination) {
    disposition = CREATE_NEW;
    access |= DELETE;  // a file this open created and found no room for is removed while held
  }
  // A destination is opened as itself, not through a link: a link planted where a destination
  // is expected could otherwise lead the copy into a file elsewhere.
  const DWORD flags =
      FILE_ATTRIBUTE_NORMAL | (mode == OpenMode::kSource ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  const std::wstring name = SystemName(path);
  HANDLE handle = CreateFileW(name.c_str(), access, share, nullptr, disposition, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return Status::Error(ErrorKind::kIsFolder, "open '" + path + "': a folder");
    }
    return Win32Status(error, "open", path);
  }
  auto file = std::make_unique<Win32File>(handle, path);  // closes `handle` on every way out
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    return Status::Error(ErrorKind::kUnsupported, "open '" + path + "': not a file on a disk");
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) return LastErrorStatus("look at", path);
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return Status::Error(ErrorKind::kIsFolder, "open '" + path + "': a folder");
  }
  if (mode == OpenMode::kDestination &&
      (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return Status::Error(ErrorKind::kAccessDenied, "open '" + path + "': a link");
  }
  return std::unique_ptr<File>(std::move(file));
}

}  // namespace tarnbeck::platform::win32
