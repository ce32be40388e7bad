// What the program needs of the operating system's files and folders.
//
// One abstract interface with one implementation per operating system (posix/), so that tests
// can hand the engine a wrapper that injects faults (see FileSystemWrapper). Every method is
// thread-safe. Paths are UTF-8 texts written with kPathSeparator; a relative path is taken
// against the process's current directory, which the program never changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "platform/status.h"

namespace tarnbeck::platform {

// The separator of path components on this system.
extern const char kPathSeparator;
// The name of the program's own folder in UserConfigFolder(), as the system's programs name
// theirs: "tarnbeck" on Linux, "Tarnbeck" on Windows.
extern const char kProgramFolderName[];

// Why a block fell short: which file failed, and how.
struct BlockFailure {
  bool source = false;  // true: the source could not be read (nothing was written); false: the
                        // destination took fewer bytes than were read
  ErrorKind kind = ErrorKind::kIoError;
};

// The outcome of moving one block from a source to a destination.
struct BlockCounts {
  std::int64_t read = 0;  // bytes taken from the source; 0 at its end
  std::int64_t written =
      0;  // bytes that reached the destination; less than `read` when it fell short
  std::optional<BlockFailure> failure;  // set exactly when the block fell short or failed
};

// What tells one mounted file system from another, from one look at a folder on it.
struct VolumeIdentity {
  std::uint64_t type = 0;  // the kind of file system (ext4, FUSE, NFS ...)
  std::uint64_t id = 0;    // the file system's own identifier; 0 where it gives none (FUSE)
  bool operator==(const VolumeIdentity&) const = default;
};

// True when `now` may be the file system that `before` was, mounted again: of the same kind, and
// with the same identifier where both have one. Device numbers are not compared: a network share
// or a FUSE file system gets a new one at each mount, and a stick plugged in again may come back
// as another device. (An empty mount point is a folder of the file system above it: another kind,
// or another identifier.)
inline bool MaybeSameVolume(const VolumeIdentity& before, const VolumeIdentity& now) {
  return before.type == now.type && (before.id == 0 || now.id == 0 || before.id == now.id);
}

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens an existing file for reading. No other program may write it while it is open here:
  // a file that another program holds for writing is kSharingViolation.
  virtual Result<std::unique_ptr<File>> OpenSource(const std::string& path) const = 0;
  // Opens an existing file for reading and writing, positioned at 0, held exclusively: a file
  // that another program holds is kSharingViolation. The file is not truncated.
  virtual Result<std::unique_ptr<File>> OpenDestination(const std::string& path) const = 0;
  // Creates a new, empty file for reading and writing, held exclusively. A name that is already
  // taken, by anything, is kAlreadyExists: an existing file is never replaced.
  virtual Result<std::unique_ptr<File>> CreateDestination(const std::string& path) const = 0;

  // Moves the next block (at most buffer.size() bytes) from the source's current position to the
  // destination's current position, advancing both; the transfer stays inside the kernel where
  // the system offers it, and `buffer` is used where it does not. Per block: one transfer.
  virtual BlockCounts CopyBlock(File& source, File& destination,
                                std::span<std::byte> buffer) const = 0;

  // The size of the file of that name, taken from the name without opening it; 0 when there is no
  // such file or the name is a folder.
  virtual std::int64_t SizeByName(const std::string& path) const = 0;
  // True for an existing file (not a folder, not a device); false for an empty name.
  virtual bool FileExists(const std::string& path) const = 0;
  // True for an existing folder.
  virtual bool DirectoryExists(const std::string& path) const = 0;
  // Creates the folder's last component; its parent must exist.
  virtual Status CreateDirectory(const std::string& path) const = 0;
  // Makes the folder's entries durable (a file created in it survives a crash under its name).
  virtual Status SyncFolder(const std::string& folder) const = 0;
  // Makes everything written to the file system that holds `file` durable, at once: for many
  // small files, one call instead of one per file. kUnsupported where the system cannot (Windows
  // flushes a whole volume only for an administrator): nothing was made durable then.
  virtual Status SyncFileSystemOf(File& file) const = 0;
  // Removes a file (never a folder).
  virtual Status RemoveFile(const std::string& path) const = 0;
  // Bytes that an unprivileged program can still write on the volume that holds `folder`;
  // nullopt when that cannot be determined.
  virtual std::optional<std::int64_t> FreeSpace(const std::string& folder) const = 0;
  // The identity of the file system that holds `path` (a file or a folder). May block for as long
  // as that file system does not answer (a share whose server stopped).
  virtual Result<VolumeIdentity> VolumeOf(const std::string& path) const = 0;

  // The whole contents of a file, opened for reading only (never locked, never written);
  // kTooLarge when it holds more than `max_bytes`.
  virtual Result<std::string> ReadWholeFile(const std::string& path,
                                            std::int64_t max_bytes) const = 0;
  // Replaces the file's contents at once: the new contents are written to a new file beside it,
  // flushed to the device and renamed over it. After a failure or a crash at any moment the file
  // holds either its old or its new contents, whole. An existing file keeps its permissions, and
  // its owner and group where this program may give them (else the new file is the writer's).
  // Through a symbolic link the file it names is replaced, and the link stays.
  virtual Status ReplaceFile(const std::string& path, std::string_view contents) const = 0;
  // True when this program may create files in the folder.
  virtual bool DirectoryWritable(const std::string& path) const = 0;
  // Creates the folder and every missing folder above it.
  virtual Status CreateDirectories(const std::string& path) const = 0;
  // The names of the entries of a folder (not "." and ".."), in no particular order; empty when
  // it cannot be read.
  virtual std::vector<std::string> ListFolder(const std::string& folder) const = 0;
  // The user's folder for the configuration of programs (XDG_CONFIG_HOME, else ~/.config),
  // without a trailing separator; empty when no home is known.
  virtual std::string UserConfigFolder() const = 0;

  // The temporary-files folder, ending with the separator.
  virtual std::string TempFolder() const = 0;
  // The full path of the running executable.
  virtual std::string ExecutablePath() const = 0;
  // `path` made absolute against the current directory, with "." and ".." resolved as text; a
  // trailing separator is kept. An empty path stays empty.
  virtual std::string FullPathName(const std::string& path) const = 0;
  // The name under which the last component of `path` is stored on disk, when something of that
  // name exists; nullopt otherwise.
  virtual std::optional<std::string> StoredName(const std::string& path) const = 0;
};

// The file system of the operating system the program runs on.
const FileSystem& SystemFileSystem();

// Forwards every call to another FileSystem. Tests derive from it and override only the calls
// whose failures they need (a short write after N bytes, an open refused, a failing read).
class FileSystemWrapper : public FileSystem {
 public:
  explicit FileSystemWrapper(const FileSystem& target) : target_(target) {}

  Result<std::unique_ptr<File>> OpenSource(const std::string& path) const override {
    return target_.OpenSource(path);
  }
  Result<std::unique_ptr<File>> OpenDestination(const std::string& path) const override {
    return target_.OpenDestination(path);
  }
  Result<std::unique_ptr<File>> CreateDestination(const std::string& path) const override {
    return target_.CreateDestination(path);
  }
  BlockCounts CopyBlock(File& source, File& destination,
                        std::span<std::byte> buffer) const override {
    return target_.CopyBlock(source, destination, buffer);
  }
  std::int64_t SizeByName(const std::string& path) const override {
    return target_.SizeByName(path);
  }
  bool FileExists(const std::string& path) const override { return target_.FileExists(path); }
  bool DirectoryExists(const std::string& path) const override {
    return target_.DirectoryExists(path);
  }
  Status CreateDirectory(const std::string& path) const override {
    return target_.CreateDirectory(path);
  }
  Status SyncFolder(const std::string& folder) const override { return target_.SyncFolder(folder); }
  Status SyncFileSystemOf(File& file) const override { return target_.SyncFileSystemOf(file); }
  Status RemoveFile(const std::string& path) const override { return target_.RemoveFile(path); }
  std::optional<std::int64_t> FreeSpace(const std::string& folder) const override {
    return target_.FreeSpace(folder);
  }
  Result<VolumeIdentity> VolumeOf(const std::string& path) const override {
    return target_.VolumeOf(path);
  }
  Result<std::string> ReadWholeFile(const std::string& path,
                                    std::int64_t max_bytes) const override {
    return target_.ReadWholeFile(path, max_bytes);
  }
  Status ReplaceFile(const std::string& path, std::string_view contents) const override {
    return target_.ReplaceFile(path, contents);
  }
  bool DirectoryWritable(const std::string& path) const override {
    return target_.DirectoryWritable(path);
  }
  Status CreateDirectories(const std::string& path) const override {
    return target_.CreateDirectories(path);
  }
  std::vector<std::string> ListFolder(const std::string& folder) const override {
    return target_.ListFolder(folder);
  }
  std::string UserConfigFolder() const override { return target_.UserConfigFolder(); }
  std::string TempFolder() const override { return target_.TempFolder(); }
  std::string ExecutablePath() const override { return target_.ExecutablePath(); }
  std::string FullPathName(const std::string& path) const override {
    return target_.FullPathName(path);
  }
  std::optional<std::string> StoredName(const std::string& path) const override {
    return target_.StoredName(path);
  }

 protected:
  const FileSystem& target() const { return target_; }

 private:
  const FileSystem& target_;
};

}  // namespace tarnbeck::platform
