#include "platform/posix/posix_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "platform/posix/errors.h"

namespace tarnbeck::platform::posix {

PosixFile::PosixFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

PosixFile::~PosixFile() { close(fd_); }

Result<std::int64_t> PosixFile::Read(std::span<std::byte> buffer) {
  for (;;) {
    const ssize_t n = read(fd_, buffer.data(), buffer.size());
    if (n >= 0) return static_cast<std::int64_t>(n);
    if (errno != EINTR) return ErrnoStatus(errno, "read", path_);
  }
}

Result<std::int64_t> PosixFile::ReadAt(std::int64_t offset, std::span<std::byte> buffer) {
  std::size_t done = 0;
  while (done < buffer.size()) {
    const ssize_t n = pread(fd_, buffer.data() + done, buffer.size() - done,
                            static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return ErrnoStatus(errno, "read", path_);
    }
    done += static_cast<std::size_t>(n);
  }
  return static_cast<std::int64_t>(done);
}

Result<std::int64_t> PosixFile::Write(std::span<const std::byte> data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = write(fd_, data.data() + done, data.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // The bytes already written are in the file and the position is past them: report them, so
    // that the caller's count stays the file's position. Only a failure before any byte is one.
    if (done > 0) break;
    if (n == 0) return Status::Error(ErrorKind::kDiskFull, "write '" + path_ + "': no byte taken");
    return ErrnoStatus(errno, "write", path_);
  }
  return static_cast<std::int64_t>(done);
}

Status PosixFile::Seek(std::int64_t offset) {
  if (lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
    return ErrnoStatus(errno, "seek", path_);
  }
  return Status::Ok();
}

Result<std::int64_t> PosixFile::Size() {
  struct stat info {};
  if (fstat(fd_, &info) != 0) return ErrnoStatus(errno, "stat", path_);
  return static_cast<std::int64_t>(info.st_size);
}

Result<FileIdentity> PosixFile::Identity() {
  struct stat info {};
  if (fstat(fd_, &info) != 0) return ErrnoStatus(errno, "stat", path_);
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                      static_cast<std::uint64_t>(info.st_ino)};
}

namespace {

// open(2) with its flags; O_NONBLOCK keeps a pipe or a device from blocking the open itself.
int OpenFlags(OpenMode mode) {
  switch (mode) {
    case OpenMode::kSource:
      return O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    // A destination is written only under the name the user's folder gives it: a symbolic link
    // planted there could otherwise lead the copy into a file elsewhere.
    case OpenMode::kDestination:
      return O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW;
    case OpenMode::kNewDestination:
      return O_RDWR | O_CLOEXEC | O_NOCTTY | O_CREAT | O_EXCL | O_NOFOLLOW;
  }
  return O_RDONLY;
}

// Refuses anything but a regular file, then makes reads and writes blocking again.
Status CheckRegularFile(int fd, const std::string& path) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return ErrnoStatus(errno, "stat", path);
  if (S_ISDIR(info.st_mode)) return ErrnoStatus(EISDIR, "open", path);
  if (!S_ISREG(info.st_mode)) {
    return Status::Error(ErrorKind::kUnsupported, "open '" + path + "': not a regular file");
  }
  // The status flags that F_SETFL changes are O_APPEND, O_ASYNC, O_DIRECT, O_NOATIME and
  // O_NONBLOCK; the file was opened with none of them but the last.
  if (fcntl(fd, F_SETFL, 0) != 0) return ErrnoStatus(errno, "fcntl", path);
  return Status::Ok();
}

Status Lock(int fd, OpenMode mode, const std::string& path) {
  const int operation = (mode == OpenMode::kSource ? LOCK_SH : LOCK_EX) | LOCK_NB;
  for (;;) {
    if (flock(fd, operation) == 0) return Status::Ok();
    if (errno != EINTR) return ErrnoStatus(errno, "lock", path);
  }
}

}  // namespace

Result<std::unique_ptr<File>> OpenPosixFile(const std::string& path, OpenMode mode) {
  int fd;
  do {
    fd = open(SystemName(path), OpenFlags(mode), 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return ErrnoStatus(errno, "open", path);
  auto file = std::make_unique<PosixFile>(fd, path);  // closes `fd` on every way out

  if (mode != OpenMode::kNewDestination) {
    if (Status status = CheckRegularFile(fd, path); !status.ok()) return status;
  }
  if (Status status = Lock(fd, mode, path); !status.ok()) return status;
  return std::unique_ptr<File>(std::move(file));
}

}  // namespace tarnbeck::platform::posix
