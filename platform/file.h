// An open file of the copy engine.
//
// A File is used by one thread at a time (the copy worker, or the window's thread after the
// worker has ended). Destroying it closes the file and releases its lock. Nothing here ever
// truncates a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/status.h"

namespace tarnbeck::platform {

// What tells files apart on their system: two open files with equal identities are one file,
// whatever names (links, letter case) they were opened by.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t number = 0;
  bool operator==(const FileIdentity&) const = default;
};

class File {
 public:
  virtual ~File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Reads up to buffer.size() bytes at the current position and advances it. 0 at the end.
  virtual Result<std::int64_t> Read(std::span<std::byte> buffer) = 0;
  // Reads up to buffer.size() bytes at `offset`, short only at the end of the file; the current
  // position is not changed.
  virtual Result<std::int64_t> ReadAt(std::int64_t offset, std::span<std::byte> buffer) = 0;
  // Writes all of `data` at the current position and advances it. Returns the count written,
  // which is less than data.size() when the device filled up after a part was written; a failure
  // before any byte was written is an error (kDiskFull for a full device).
  virtual Result<std::int64_t> Write(std::span<const std::byte> data) = 0;
  // Moves the current position to `offset` bytes from the start.
  virtual Status Seek(std::int64_t offset) = 0;
  // The file's size now, from the open file itself.
  virtual Result<std::int64_t> Size() = 0;
  virtual Result<FileIdentity> Identity() = 0;

 protected:
  File() = default;
};

}  // namespace tarnbeck::platform
