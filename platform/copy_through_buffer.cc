#include "platform/copy_through_buffer.h"

namespace tarnbeck::platform {

BlockCounts CopyThroughBuffer(File& source, File& destination, std::span<std::byte> buffer) {
  const Result<std::int64_t> read = source.Read(buffer);
  if (!read.ok()) {
    return BlockCounts{.read = 0,
                       .written = 0,
                       .failure = BlockFailure{.source = true, .kind = read.status().kind()}};
  }
  BlockCounts counts{.read = read.value(), .written = 0, .failure = {}};
  if (counts.read == 0) return counts;
  const auto data = buffer.first(static_cast<std::size_t>(counts.read));
  // A write that falls short after a part keeps its reason to itself: the rest is written again,
  // from where the part ended, until it is taken or the write says why not.
  while (counts.written < counts.read) {
    const Result<std::int64_t> written =
        destination.Write(data.subspan(static_cast<std::size_t>(counts.written)));
    if (!written.ok()) {
      counts.failure = BlockFailure{.source = false, .kind = written.status().kind()};
      break;
    }
    if (written.value() == 0) {  // no progress and no reason
      counts.failure = BlockFailure{.source = false, .kind = ErrorKind::kIoError};
      break;
    }
    counts.written += written.value();
  }
  return counts;
}

}  // namespace tarnbeck::platform
