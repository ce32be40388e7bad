// The File of POSIX systems: an open descriptor that holds an flock lock for as long as it lives.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/file.h"
#include "platform/status.h"

namespace tarnbeck::platform::posix {

// How CopyBlock moves blocks into a destination file. It only ever steps down, once a way turned
// out not to work for that file, and stays down for the rest of the file.
enum class BlockTransfer {
  kCopyFileRange,  // in the kernel, within a file system (and across some)
  kSendfile,       // in the kernel, across file systems
  kReadWrite,      // through the caller's buffer
};

class PosixFile final : public File {
 public:
  // Takes ownership of the open descriptor `fd`; `path` names the file in error details.
  PosixFile(int fd, std::string path);
  ~PosixFile() override;  // closes the descriptor, which releases the lock

  Result<std::int64_t> Read(std::span<std::byte> buffer) override;
  Result<std::int64_t> ReadAt(std::int64_t offset, std::span<std::byte> buffer) override;
  Result<std::int64_t> Write(std::span<const std::byte> data) override;
  Status Seek(std::int64_t offset) override;
  Result<std::int64_t> Size() override;
  Result<FileIdentity> Identity() override;
  Result<FileInfo> Info() override;
  Status Sync() override;
  Status StartWriteBack(std::int64_t offset, std::int64_t length) override;
  Status WaitWriteBack(std::int64_t offset, std::int64_t length) override;
  Status SetModifiedTime(std::int64_t modified_ns) override;
  Result<std::int64_t> NextHole(std::int64_t offset) override;
  Result<std::int64_t> NextData(std::int64_t offset) override;
  Status Truncate(std::int64_t length) override;
  Result<std::optional<std::string>> ReadRecord() override;
  Status WriteRecord(std::string_view record) override;
  Status RemoveRecord() override;

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  BlockTransfer transfer() const { return transfer_; }
  void set_transfer(BlockTransfer transfer) { transfer_ = transfer; }

 private:
  // False on a file system whose write-back the kernel cannot wait for (FUSE); asked once.
  bool WriteBackCanBeWaitedFor();

  int fd_;
  std::string path_;
  BlockTransfer transfer_ = BlockTransfer::kCopyFileRange;
  std::optional<bool> write_back_waits_;
};

enum class OpenMode {
  kSource,          // an existing regular file, read-only, shared lock
  kDestination,     // an existing regular file, not a symbolic link, read-write, exclusive lock,
                    // never truncated
  kNewDestination,  // a new empty file (the name must be free), read-write, exclusive lock
};

// Opens `path` as `mode` says. Folders are kAccessDenied, other files that are not regular files
// (devices, pipes, sockets) are kUnsupported, and a lock that another open file holds is
// kSharingViolation. On failure nothing stays open; kNewDestination may leave the new empty file
// behind only when locking it failed.
Result<std::unique_ptr<File>> OpenPosixFile(const std::string& path, OpenMode mode);

}  // namespace tarnbeck::platform::posix
