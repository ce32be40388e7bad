#include "platform/posix/posix_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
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

// The attribute that holds the copy engine's record.
constexpr char kRecordAttribute[] = "user.tarnbeck.proof";
// A record is a line of numbers; anything longer is not ours.
constexpr std::size_t kMaxRecordBytes = 512;

// The error numbers that say "this file system has no such feature".
bool Unsupported(int error_number) {
  return error_number == ENOTSUP || error_number == EOPNOTSUPP || error_number == ENOSYS ||
         error_number == EINVAL;
}

// FUSE: the kernel hands each write to the file system's server at once and keeps no dirty pages
// of its own, so sync_file_range has nothing to wait for, while the server's own cache (a FUSE
// exFAT driver's, say) may still hold the bytes. Only fsync reaches the server.
constexpr long kFuseMagic = 0x65735546;

}  // namespace

bool PosixFile::WriteBackCanBeWaitedFor() {
  if (!write_back_waits_) {
    struct statfs info {};
    write_back_waits_ = fstatfs(fd_, &info) != 0 || info.f_type != kFuseMagic;
  }
  return *write_back_waits_;
}

Result<FileInfo> PosixFile::Info() {
  struct stat info {};
  if (fstat(fd_, &info) != 0) return ErrnoStatus(errno, "stat", path_);
  return FileInfo{
      .size = static_cast<std::int64_t>(info.st_size),
      .identity = FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                               static_cast<std::uint64_t>(info.st_ino)},
      .modified_ns = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 +
                     static_cast<std::int64_t>(info.st_mtim.tv_nsec),
  };
}

Status PosixFile::Sync() {
  while (fsync(fd_) != 0) {
    if (errno == EINTR) continue;
    return ErrnoStatus(errno, "flush", path_);
  }
  return Status::Ok();
}

Status PosixFile::StartWriteBack(std::int64_t offset, std::int64_t length) {
  if (sync_file_range(fd_, static_cast<off_t>(offset), static_cast<off_t>(length),
                      SYNC_FILE_RANGE_WRITE) == 0) {
    return Status::Ok();
  }
  if (Unsupported(errno)) return Status::Error(ErrorKind::kUnsupported, "write back: " + path_);
  return ErrnoStatus(errno, "write back", path_);
}

Status PosixFile::WaitWriteBack(std::int64_t offset, std::int64_t length) {
  constexpr unsigned kFlags =
      SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;
  if (!WriteBackCanBeWaitedFor()) {
    return Status::Error(ErrorKind::kUnsupported, "write back cannot be waited for: " + path_);
  }
  while (sync_file_range(fd_, static_cast<off_t>(offset), static_cast<off_t>(length), kFlags) !=
         0) {
    if (errno == EINTR) continue;
    if (Unsupported(errno)) return Status::Error(ErrorKind::kUnsupported, "write back: " + path_);
    return ErrnoStatus(errno, "write back", path_);
  }
  return Status::Ok();
}

Status PosixFile::SetModifiedTime(std::int64_t modified_ns) {
  const struct timespec times[2] = {
      {.tv_sec = 0, .tv_nsec = UTIME_OMIT},
      {.tv_sec = static_cast<time_t>(modified_ns / 1'000'000'000),
       .tv_nsec = static_cast<long>(modified_ns % 1'000'000'000)},
  };
  if (futimens(fd_, times) != 0) return ErrnoStatus(errno, "set the time of", path_);
  return Status::Ok();
}

Result<std::int64_t> PosixFile::NextHole(std::int64_t offset) {
  const off_t hole = lseek(fd_, static_cast<off_t>(offset), SEEK_HOLE);
  if (hole >= 0) return static_cast<std::int64_t>(hole);
  if (errno == ENXIO) return offset;  // at or past the end: the end is where the next hole is
  if (Unsupported(errno)) return Size();
  return ErrnoStatus(errno, "look for holes in", path_);
}

Result<std::int64_t> PosixFile::NextData(std::int64_t offset) {
  const off_t data = lseek(fd_, static_cast<off_t>(offset), SEEK_DATA);
  if (data >= 0) return static_cast<std::int64_t>(data);
  if (errno == ENXIO || Unsupported(errno)) return Size();  // no data after it: the end
  return ErrnoStatus(errno, "look for data in", path_);
}

Status PosixFile::Truncate(std::int64_t length) {
  while (ftruncate(fd_, static_cast<off_t>(length)) != 0) {
    if (errno == EINTR) continue;
    return ErrnoStatus(errno, "cut", path_);
  }
  return Status::Ok();
}

Result<std::optional<std::string>> PosixFile::ReadRecord() {
  char value[kMaxRecordBytes];
  const ssize_t n = fgetxattr(fd_, kRecordAttribute, value, sizeof value);
  if (n >= 0) return std::optional<std::string>(std::string(value, static_cast<std::size_t>(n)));
  if (errno == ENODATA || errno == ERANGE) return std::optional<std::string>();
  if (Unsupported(errno)) return Status::Error(ErrorKind::kUnsupported, "records: " + path_);
  return ErrnoStatus(errno, "read the record of", path_);
}

Status PosixFile::WriteRecord(std::string_view record) {
  if (fsetxattr(fd_, kRecordAttribute, record.data(), record.size(), 0) == 0) return Status::Ok();
  if (Unsupported(errno)) return Status::Error(ErrorKind::kUnsupported, "records: " + path_);
  return ErrnoStatus(errno, "write the record of", path_);
}

Status PosixFile::RemoveRecord() {
  if (fremovexattr(fd_, kRecordAttribute) == 0 || errno == ENODATA) return Status::Ok();
  if (Unsupported(errno)) return Status::Error(ErrorKind::kUnsupported, "records: " + path_);
  return ErrnoStatus(errno, "remove the record of", path_);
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
