// The FileSystem of POSIX systems.
#include "platform/file_system.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/long_path.h"
#include "platform/posix/copy_block.h"
#include "platform/posix/errors.h"
#include "platform/posix/posix_file.h"
#include "platform/random_suffix.h"

namespace tarnbeck::platform {

const char kPathSeparator = '/';
const char kProgramFolderName[] = "tarnbeck";

namespace posix {
namespace {

bool StatOf(const std::string& path, struct stat& info) {
  return !path.empty() && stat(SystemName(path), &info) == 0;
}

// The current directory, or nullopt when it cannot be named (it was removed, say).
std::optional<std::string> CurrentDirectory() {
  std::vector<char> buffer(PATH_MAX);
  for (;;) {
    if (getcwd(buffer.data(), buffer.size()) != nullptr) return std::string(buffer.data());
    if (errno != ERANGE) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
}

// Closes a descriptor when it goes out of scope.
class ScopedFd {
 public:
  explicit ScopedFd(int fd) : fd_(fd) {}
  ~ScopedFd() {
    if (fd_ >= 0) close(fd_);
  }
  ScopedFd(const ScopedFd&) = delete;
  ScopedFd& operator=(const ScopedFd&) = delete;

  int get() const { return fd_; }
  // Closes it now and returns what close(2) said: a failed write-back can show only here.
  int Close() { return close(std::exchange(fd_, -1)); }

 private:
  int fd_;
};

// open(2), again when a signal interrupted it.
int OpenRetrying(const std::string& path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = open(SystemName(path), flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

Status TooLarge(const std::string& path, std::int64_t max_bytes) {
  return Status::Error(ErrorKind::kTooLarge,
                       "read '" + path + "': more than " + std::to_string(max_bytes) + " bytes");
}

Status WriteAll(int fd, std::string_view data, const std::string& path) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n == 0) {
      return Status::Error(ErrorKind::kDiskFull, "write '" + path + "': no byte taken");
    } else if (errno != EINTR) {
      return ErrnoStatus(errno, "write", path);
    }
  }
  return Status::Ok();
}

// Flushes a file to the device. A file system that cannot flush (EINVAL) leaves nothing more to
// do, so that counts as done; only a device that failed is an error.
Status Sync(int fd, const std::string& path) {
  while (fsync(fd) != 0) {
    if (errno == EINTR) continue;
    if (ErrorKindOf(errno) == ErrorKind::kUnsupported) break;
    return ErrnoStatus(errno, "flush", path);
  }
  return Status::Ok();
}

// Makes the names in a folder durable. A folder that we may write but not read cannot be opened
// for it; the rename is done then, just not flushed.
Status SyncFolder(const std::string& folder) {
  ScopedFd directory(OpenRetrying(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.get() < 0) return Status::Ok();
  return Sync(directory.get(), folder);
}

// The folder that holds `path`: "." for a bare name.
std::string FolderHolding(const std::string& path) {
  const std::string folder = FolderOf(path);
  return folder.empty() ? std::string(".") : folder;
}

// The file that `path` names through symbolic links; `path` itself when it is no link or the
// link leads nowhere.
std::string LinkTarget(const std::string& path) {
  struct stat info {};
  if (lstat(SystemName(path), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  char* resolved = realpath(SystemName(path), nullptr);
  if (resolved == nullptr) return path;
  std::string target = resolved;
  free(resolved);
  return target;
}

// `path` without separators at its end; "" for the root itself.
std::string WithoutTrailingSeparators(std::string path) {
  while (!path.empty() && path.back() == '/') path.pop_back();
  return path;
}

// The home folder of the user database's entry for this process; "" when there is none.
std::string PasswordHome() {
  const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 4096);
  for (;;) {
    passwd entry{};
    passwd* found = nullptr;
    const int error = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found);
    if (error == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (error != 0 || found == nullptr || found->pw_dir == nullptr) return std::string();
    return found->pw_dir;
  }
}

class PosixFileSystem final : public FileSystem {
 public:
  Result<std::unique_ptr<File>> OpenSource(const std::string& path) const override {
    return OpenPosixFile(path, OpenMode::kSource);
  }
  Result<std::unique_ptr<File>> OpenDestination(const std::string& path) const override {
    return OpenPosixFile(path, OpenMode::kDestination);
  }
  Result<std::unique_ptr<File>> CreateDestination(const std::string& path) const override {
    return OpenPosixFile(path, OpenMode::kNewDestination);
  }

  BlockCounts CopyBlock(File& source, File& destination,
                        std::span<std::byte> buffer) const override {
    return posix::CopyBlock(source, destination, buffer);
  }

  std::int64_t SizeByName(const std::string& path) const override {
    struct stat info {};
    if (!StatOf(path, info) || !S_ISREG(info.st_mode)) return 0;
    return static_cast<std::int64_t>(info.st_size);
  }

  bool FileExists(const std::string& path) const override {
    struct stat info {};
    return StatOf(path, info) && S_ISREG(info.st_mode);
  }

  bool DirectoryExists(const std::string& path) const override {
    struct stat info {};
    return StatOf(path, info) && S_ISDIR(info.st_mode);
  }

  Status CreateDirectory(const std::string& path) const override {
    if (mkdir(SystemName(path), 0777) != 0) return ErrnoStatus(errno, "create folder", path);
    return Status::Ok();
  }

  Status SyncFolder(const std::string& folder) const override {
    return ::tarnbeck::platform::posix::SyncFolder(folder.empty() ? std::string(".") : folder);
  }

  Status SyncFileSystemOf(File& file) const override {
    auto* posix = dynamic_cast<PosixFile*>(&file);
    if (posix == nullptr) return file.Sync();
    while (syncfs(posix->fd()) != 0) {
      if (errno == EINTR) continue;
      return ErrnoStatus(errno, "flush the file system of", posix->path());
    }
    return Status::Ok();
  }

  Status RemoveFile(const std::string& path) const override {
    // unlink refuses a folder (EISDIR), which is what we want.
    if (unlink(SystemName(path)) != 0) return ErrnoStatus(errno, "remove", path);
    return Status::Ok();
  }

  std::optional<std::int64_t> FreeSpace(const std::string& folder) const override {
    struct statvfs info {};
    if (folder.empty() || statvfs(SystemName(folder), &info) != 0) return std::nullopt;
    constexpr auto kMax = static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max());
    const unsigned long long blocks = info.f_bavail;
    const unsigned long long block_size = info.f_frsize;
    if (block_size != 0 && blocks > kMax / block_size)
      return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(blocks * block_size);
  }

  Result<VolumeIdentity> VolumeOf(const std::string& path) const override {
    struct statfs info {};
    while (statfs(SystemName(path), &info) != 0) {
      if (errno == EINTR) continue;
      return ErrnoStatus(errno, "look at the file system of", path);
    }
    std::uint64_t id = 0;
    static_assert(sizeof(info.f_fsid) == sizeof(id));
    std::memcpy(&id, &info.f_fsid, sizeof(id));
    return VolumeIdentity{.type = static_cast<std::uint64_t>(info.f_type), .id = id};
  }

  Result<std::string> ReadWholeFile(const std::string& path,
                                    std::int64_t max_bytes) const override {
    ScopedFd file(OpenRetrying(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0) return ErrnoStatus(errno, "open", path);
    struct stat info {};
    if (fstat(file.get(), &info) != 0) return ErrnoStatus(errno, "stat", path);
    if (S_ISDIR(info.st_mode)) return ErrnoStatus(EISDIR, "read", path);
    // A pipe or a device has no size to check against the limit, and could block or never end.
    if (!S_ISREG(info.st_mode)) {
      return Status::Error(ErrorKind::kUnsupported, "read '" + path + "': not a regular file");
    }
    const auto limit = static_cast<std::uint64_t>(std::max<std::int64_t>(max_bytes, 0));
    if (static_cast<std::uint64_t>(info.st_size) > limit) return TooLarge(path, max_bytes);

    // The file may grow or shrink while it is read: read up to its end, but never more than one
    // byte past the limit. One byte more than the size lets the first read see the end.
    std::string contents(static_cast<std::size_t>(info.st_size) + 1, '\0');
    std::size_t done = 0;
    for (;;) {
      if (done == contents.size()) {
        if (done > limit) return TooLarge(path, max_bytes);
        contents.resize(done + std::min<std::size_t>(done, limit + 1 - done));
      }
      const ssize_t n = read(file.get(), contents.data() + done, contents.size() - done);
      if (n == 0) break;
      if (n < 0) {
        if (errno == EINTR) continue;
        return ErrnoStatus(errno, "read", path);
      }
      done += static_cast<std::size_t>(n);
    }
    if (done > limit) return TooLarge(path, max_bytes);
    contents.resize(done);
    return contents;
  }

  Status ReplaceFile(const std::string& path, std::string_view contents) const override {
    if (path.empty()) return ErrnoStatus(ENOENT, "replace", path);
    // Through a symbolic link, the file it names is replaced, and the link stays.
    const std::string target = LinkTarget(path);
    struct stat old {};
    const bool existing = stat(SystemName(target), &old) == 0;

    // A new name beside the file, so that the rename stays within one file system. Created like
    // any new file (0666 less the umask, the folder's default ACL) unless an old file lends its
    // owner and permissions.
    std::string temporary;
    int fd = -1;
    for (int attempt = 1; fd < 0; ++attempt) {
      temporary = target + '.' + RandomSuffix();
      fd = OpenRetrying(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
      if (fd < 0 && (errno != EEXIST || attempt == 100)) {
        return ErrnoStatus(errno, "create", temporary);
      }
    }
    ScopedFd file(fd);

    Status status = Status::Ok();
    if (existing) {
      // The old file's owner and group where this process may give them (root may; any other
      // writer keeps the new file as its own, with the old group when it belongs to it), then
      // the old mode: a change of owner clears the set-user-ID and set-group-ID bits.
      if (fchown(file.get(), old.st_uid, old.st_gid) != 0 &&
          fchown(file.get(), static_cast<uid_t>(-1), old.st_gid) != 0) {
        // Neither can be given: the new file stays the writer's.
      }
      if (fchmod(file.get(), old.st_mode & 07777) != 0) {
        status = ErrnoStatus(errno, "set permissions of", temporary);
      }
    }
    if (status.ok()) status = WriteAll(file.get(), contents, temporary);
    if (status.ok()) status = Sync(file.get(), temporary);
    if (status.ok() && file.Close() != 0) status = ErrnoStatus(errno, "close", temporary);
    if (status.ok() && rename(SystemName(temporary), SystemName(target)) != 0) {
      status = ErrnoStatus(errno, "rename", temporary);
    }
    if (!status.ok()) {
      unlink(SystemName(temporary));
      return status;
    }
    // The new name reaches the device only with its folder.
    return SyncFolder(FolderHolding(target));
  }

  bool DirectoryWritable(const std::string& path) const override {
    // Creating a file needs both writing to the folder and passing through it.
    return DirectoryExists(path) && access(SystemName(path), W_OK | X_OK) == 0;
  }

  Status CreateDirectories(const std::string& path) const override {
    if (path.empty()) return ErrnoStatus(ENOENT, "create folder", path);
    // Every prefix that ends before a separator, then the whole path; folders that exist already
    // (whatever made them, and whether we could have made them or not) are passed.
    for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
      const std::string folder = path.substr(0, end);
      if (folder.back() != '/' && mkdir(SystemName(folder), 0777) != 0) {
        const int error = errno;
        if (!DirectoryExists(folder)) return ErrnoStatus(error, "create folder", folder);
      }
      if (end == std::string::npos) break;
    }
    return Status::Ok();
  }

  std::vector<std::string> ListFolder(const std::string& folder) const override {
    std::vector<std::string> names;
    DIR* listing = folder.empty() ? nullptr : opendir(SystemName(folder));
    if (listing == nullptr) return names;
    while (const dirent* entry = readdir(listing)) {
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") names.emplace_back(name);
    }
    closedir(listing);
    return names;
  }

  std::string UserConfigFolder() const override {
    // Relative values are ignored, as the XDG base directory rules ask.
    if (const char* config = getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/') {
      const std::string folder = WithoutTrailingSeparators(config);
      return folder.empty() ? std::string("/") : folder;
    }
    const char* home = getenv("HOME");
    const std::string home_folder = home != nullptr && home[0] == '/' ? home : PasswordHome();
    if (home_folder.empty() || home_folder[0] != '/') return std::string();
    return WithoutTrailingSeparators(home_folder) + "/.config";
  }

  std::string TempFolder() const override {
    const char* tmpdir = getenv("TMPDIR");
    std::string folder = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (folder.back() != '/') folder += '/';
    return folder;
  }

  std::string ExecutablePath() const override {
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
      const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
      if (n < 0) return std::string();
      if (static_cast<std::size_t>(n) < buffer.size()) {
        return std::string(buffer.data(), static_cast<std::size_t>(n));
      }
      buffer.resize(buffer.size() * 2);  // the name may have been cut: try a larger buffer
    }
  }

  std::string FullPathName(const std::string& path) const override {
    if (path.empty()) return path;
    std::string absolute = path;
    if (path.front() != '/') {
      // Without a current directory to name, the path stays relative.
      if (auto current = CurrentDirectory()) absolute = *current + '/' + path;
    }
    std::string normal = std::filesystem::path(absolute).lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    if (path.back() == '/' && normal.back() != '/') normal += '/';
    return normal;
  }

  std::optional<std::string> StoredName(const std::string& path) const override {
    struct stat info {};
    if (path.empty() || lstat(SystemName(path), &info) != 0) return std::nullopt;
    // POSIX file systems store a name exactly as it is written.
    std::string_view name = path;
    while (name.size() > 1 && name.back() == '/') name.remove_suffix(1);
    const std::size_t slash = name.rfind('/');
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    return std::string(name);
  }
};

}  // namespace
}  // namespace posix

const FileSystem& SystemFileSystem() {
  static const posix::PosixFileSystem file_system;
  return file_system;
}

}  // namespace tarnbeck::platform
