// The FileSystem of POSIX systems.
#include "platform/file_system.h"

#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <filesystem>
#include <limits>
#include <system_error>
#include <vector>

#include "platform/posix/copy_block.h"
#include "platform/posix/errors.h"
#include "platform/posix/posix_file.h"

namespace tarnbeck::platform {

const char kPathSeparator = '/';

namespace posix {
namespace {

bool StatOf(const std::string& path, struct stat& info) {
  return !path.empty() && stat(path.c_str(), &info) == 0;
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
    if (mkdir(path.c_str(), 0777) != 0) return ErrnoStatus(errno, "create folder", path);
    return Status::Ok();
  }

  Status RemoveFile(const std::string& path) const override {
    // unlink refuses a folder (EISDIR), which is what we want.
    if (unlink(path.c_str()) != 0) return ErrnoStatus(errno, "remove", path);
    return Status::Ok();
  }

  std::optional<std::int64_t> FreeSpace(const std::string& folder) const override {
    struct statvfs info {};
    if (folder.empty() || statvfs(folder.c_str(), &info) != 0) return std::nullopt;
    constexpr auto kMax = static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max());
    const unsigned long long blocks = info.f_bavail;
    const unsigned long long block_size = info.f_frsize;
    if (block_size != 0 && blocks > kMax / block_size)
      return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(blocks * block_size);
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
    if (path.empty() || lstat(path.c_str(), &info) != 0) return std::nullopt;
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
