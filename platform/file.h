// An open file of the copy engine.
//
// A File is used by one thread at a time (the copy worker, or the window's thread after the
// worker has ended). Destroying it closes the file and releases its lock. Nothing here
// truncates a file but Truncate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "platform/status.h"

namespace tarnbeck::platform {

// What tells files apart on their system: two open files with equal identities are one file,
// whatever names (links, letter case) they were opened by.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t number = 0;
  bool operator==(const FileIdentity&) const = default;
};

// What the system knows of an open file, from one look.
struct FileInfo {
  std::int64_t size = 0;
  FileIdentity identity;
  std::int64_t modified_ns = 0;  // the modification time, nanoseconds since the epoch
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
  virtual Result<FileInfo> Info() = 0;

  // Durability. Sync makes the file's data and its modification time durable on the device.
  // StartWriteBack asks the device to begin writing the bytes [offset, offset + length) and
  // returns at once; WaitWriteBack returns once they are on the device (kUnsupported: the system
  // cannot say, as for a FUSE file system, whose server may keep them in a cache of its own; Sync
  // still can).
  virtual Status Sync() = 0;
  virtual Status StartWriteBack(std::int64_t offset, std::int64_t length) = 0;
  virtual Status WaitWriteBack(std::int64_t offset, std::int64_t length) = 0;
  // Sets the modification time (nanoseconds since the epoch).
  virtual Status SetModifiedTime(std::int64_t modified_ns) = 0;
  // The start of the first hole (a range that holds no data and reads as zeros) at or after
  // `offset`; the file's size when there is none, or when the file system cannot tell.
  virtual Result<std::int64_t> NextHole(std::int64_t offset) = 0;
  // The start of the first data at or after `offset`; the file's size when there is none.
  virtual Result<std::int64_t> NextData(std::int64_t offset) = 0;
  // Cuts the file to `length` bytes. The copy engine's one exception to appending: a tail that it
  // wrote itself and that a crash tore.
  virtual Status Truncate(std::int64_t length) = 0;
  // Removes the file while this handle holds it, so that nothing can have been put into it since
  // it was last looked at; the handle is then only closed (on Windows the name goes at that
  // close). kUnsupported: the system removes a held file by name (FileSystem::RemoveFile) just as
  // well.
  virtual Status RemoveWhileHeld() {
    return Status::Error(ErrorKind::kUnsupported, "remove a file through its handle");
  }

  // The copy engine's record of what it knows of this file, kept with the file (a user extended
  // attribute) where its file system allows it. nullopt: there is none. kUnsupported: this file
  // system keeps no such records.
  virtual Result<std::optional<std::string>> ReadRecord() = 0;
  virtual Status WriteRecord(std::string_view record) = 0;
  virtual Status RemoveRecord() = 0;

 protected:
  File() = default;
};

// Forwards every call to another File, which it owns. Tests derive from it and override only the
// calls whose failures they need.
class FileWrapper : public File {
 public:
  explicit FileWrapper(std::unique_ptr<File> target) : target_(std::move(target)) {}

  Result<std::int64_t> Read(std::span<std::byte> buffer) override { return target_->Read(buffer); }
  Result<std::int64_t> ReadAt(std::int64_t offset, std::span<std::byte> buffer) override {
    return target_->ReadAt(offset, buffer);
  }
  Result<std::int64_t> Write(std::span<const std::byte> data) override {
    return target_->Write(data);
  }
  Status Seek(std::int64_t offset) override { return target_->Seek(offset); }
  Result<std::int64_t> Size() override { return target_->Size(); }
  Result<FileIdentity> Identity() override { return target_->Identity(); }
  Result<FileInfo> Info() override { return target_->Info(); }
  Status Sync() override { return target_->Sync(); }
  Status StartWriteBack(std::int64_t offset, std::int64_t length) override {
    return target_->StartWriteBack(offset, length);
  }
  Status WaitWriteBack(std::int64_t offset, std::int64_t length) override {
    return target_->WaitWriteBack(offset, length);
  }
  Status SetModifiedTime(std::int64_t modified_ns) override {
    return target_->SetModifiedTime(modified_ns);
  }
  Result<std::int64_t> NextHole(std::int64_t offset) override { return target_->NextHole(offset); }
  Result<std::int64_t> NextData(std::int64_t offset) override { return target_->NextData(offset); }
  Status Truncate(std::int64_t length) override { return target_->Truncate(length); }
  Result<std::optional<std::string>> ReadRecord() override { return target_->ReadRecord(); }
  Status WriteRecord(std::string_view record) override { return target_->WriteRecord(record); }
  Status RemoveRecord() override { return target_->RemoveRecord(); }
  Status RemoveWhileHeld() override { return target_->RemoveWhileHeld(); }

 protected:
  File& target() { return *target_; }

 private:
  std::unique_ptr<File> target_;
};

}  // namespace tarnbeck::platform
