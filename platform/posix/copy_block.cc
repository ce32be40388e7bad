#include "platform/posix/copy_block.h"

#include <errno.h>
#include <sys/sendfile.h>
#include <unistd.h>

#include <optional>

#include "platform/copy_through_buffer.h"
#include "platform/posix/posix_file.h"

namespace tarnbeck::platform::posix {
namespace {

// Errors of an in-kernel transfer that say "not for this pair of files" rather than "this block
// failed": the destination steps down to the next way for the rest of the file.
bool CopyFileRangeRefused(int error_number) {
  switch (error_number) {
    case EXDEV:       // across file systems (on kernels that refuse that)
    case EINVAL:      // a file system without support, or files it cannot pair
    case ENOSYS:      // a kernel without the call, or a sandbox that forbids it
    case EOPNOTSUPP:  // the file system has no such operation
#if ENOTSUP != EOPNOTSUPP
    case ENOTSUP:
#endif
      return true;
    default:  // ETXTBSY (a swap file), EBADF, ENOSPC, EIO ...: this block only
      return false;
  }
}

bool SendfileRefused(int error_number) { return error_number == EINVAL || error_number == ENOSYS; }

// The count a transfer call moved, or nullopt with errno set; a call cut short by a signal
// before it moved anything is made again.
template <typename Call>
std::optional<std::int64_t> Moving(Call call) {
  for (;;) {
    const ssize_t n = call();
    if (n >= 0) return static_cast<std::int64_t>(n);
    if (errno != EINTR) return std::nullopt;
  }
}

// A NULL offset uses and advances both positions.
std::optional<std::int64_t> CopyFileRange(int in, int out, std::size_t size) {
  return Moving([&] { return copy_file_range(in, nullptr, out, nullptr, size, 0); });
}

std::optional<std::int64_t> Sendfile(int in, int out, std::size_t size) {
  return Moving([&] { return sendfile(out, in, nullptr, size); });
}

BlockCounts Moved(std::int64_t n) { return BlockCounts{.read = n, .written = n, .failure = {}}; }

}  // namespace

BlockCounts CopyBlock(File& source, File& destination, std::span<std::byte> buffer) {
  auto* in = dynamic_cast<PosixFile*>(&source);
  auto* out = dynamic_cast<PosixFile*>(&destination);
  if (in == nullptr || out == nullptr) return CopyThroughBuffer(source, destination, buffer);

  // A failed in-kernel call moved nothing and left both positions where they were, so the block
  // can always be done again another way. So can one that moved nothing: some file systems answer
  // 0 before the end of a file, and only a read tells the end for certain.
  if (out->transfer() == BlockTransfer::kCopyFileRange) {
    if (auto n = CopyFileRange(in->fd(), out->fd(), buffer.size())) {
      return *n > 0 ? Moved(*n) : CopyThroughBuffer(source, destination, buffer);
    }
    if (!CopyFileRangeRefused(errno)) return CopyThroughBuffer(source, destination, buffer);
    out->set_transfer(BlockTransfer::kSendfile);
  }
  if (out->transfer() == BlockTransfer::kSendfile) {
    if (auto n = Sendfile(in->fd(), out->fd(), buffer.size())) {
      return *n > 0 ? Moved(*n) : CopyThroughBuffer(source, destination, buffer);
    }
    if (SendfileRefused(errno)) out->set_transfer(BlockTransfer::kReadWrite);
  }
  return CopyThroughBuffer(source, destination, buffer);
}

}  // namespace tarnbeck::platform::posix
