// The File of Windows: an open handle whose sharing mode is the lock, for as long as it lives.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/file.h"
#include "platform/status.h"

namespace tarnbeck::platform::win32 {

// Every read and write names its offset, so the handle's own file pointer is never used: the
// position is this object's, and ReadAt leaves it alone.
class Win32File final : public File {
 public:
  // Takes ownership of the open `handle` (a HANDLE); `path` names the file in error details.
  Win32File(void* handle, std::string path);
  ~Win32File() override;  // closes the handle, which ends its sharing rules

  Result<std::int64_t> Read(std::span<std::byte> buffer) override;
  Result<std::int64_t> ReadAt(std::int64_t offset, std::span<std::byte> buffer) override;
  Result<std::int64_t> Write(std::span<const std::byte> data) override;
  Status Seek(std::int64_t offset) override;
  Result<std::int64_t> Size() override;
  Result<FileIdentity> Identity() override;
  Result<FileInfo> Info() override;
  // FlushFileBuffers: the data and the times reach the device.
  Status Sync() override;
  // Windows has no call that writes back or waits for a range of a file. StartWriteBack does
  // nothing (the system writes back by itself); WaitWriteBack flushes the whole file
  // (FlushFileBuffers), which puts the range on the device with everything written before and
  // after it, and returns once the device has it.
  Status StartWriteBack(std::int64_t offset, std::int64_t length) override;
  Status WaitWriteBack(std::int64_t offset, std::int64_t length) override;
  Status SetModifiedTime(std::int64_t modified_ns) override;
  // From the allocated ranges of a sparse file; a file that is not sparse has one hole, at its
  // end.
  Result<std::int64_t> NextHole(std::int64_t offset) override;
  Result<std::int64_t> NextData(std::int64_t offset) override;
  Status Truncate(std::int64_t length) override;
  // Marks the file for removal at its close; a file that was not created by this open (opened
  // without the right to delete it) is kAccessDenied.
  Status RemoveWhileHeld() override;
  // kUnsupported: the records are kept in the caller's record folder.
  Result<std::optional<std::string>> ReadRecord() override;
  Status WriteRecord(std::string_view record) override;
  Status RemoveRecord() override;

  void* handle() const { return handle_; }
  const std::string& path() const { return path_; }

 private:
  // The allocated ranges of a sparse file that end after `offset`, in order, as (start, end);
  // nullopt for a file that is not sparse.
  Result<std::optional<std::vector<std::pair<std::int64_t, std::int64_t>>>> AllocatedFrom(
      std::int64_t offset, std::int64_t size);

  void* handle_;
  std::string path_;
  std::int64_t position_ = 0;
};

enum class OpenMode {
  kSource,          // an existing file, read-only; others may read it, none may write or delete it
  kDestination,     // an existing file, not a link, read-write, not shared, never truncated
  kNewDestination,  // a new empty file (the name must be free), read-write, not shared
};

// Opens `path` as `mode` says. Folders are kIsFolder, other files that are not disk files
// (devices, pipes) are kUnsupported, and a file another handle holds against this mode is
// kSharingViolation. On failure nothing stays open, and kNewDestination leaves no file behind.
Result<std::unique_ptr<File>> OpenWin32File(const std::string& path, OpenMode mode);

}  // namespace tarnbeck::platform::win32
