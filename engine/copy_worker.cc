#include "engine/copy_worker.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>

#include "engine/source_list.h"

namespace tarnbeck::engine {
namespace {

FileError ErrorOf(Side side, const platform::Status& status) {
  return FileError{.side = side, .kind = status.kind()};
}

}  // namespace

CopyWorker::CopyWorker(JobDescription job, JobServices services, ProgressBoard& board)
    : job_(std::move(job)),
      services_(services),
      board_(board),
      statistics_(board, services.clock, services.observer),
      buffer_(std::make_unique<std::byte[]>(kTransferBytes)),
      verify_buffer_(std::make_unique<std::byte[]>(kTailCheckBytes)) {}

void CopyWorker::Run(std::stop_token stop) {
  JobObserver& observer = services_.observer;
  const int count = static_cast<int>(job_.sources.size());
  board_.BeginJob(count, services_.clock.NowMs());
  JobResult end;

  bool stopped = !Measure(stop);
  observer.JobBegun(JobBegin{.item_count = count,
                             .JobTotalBytes = board_.JobTotalBytes,
                             .JobPresentBytes = board_.JobPresentBytes});
  statistics_.Start();
  for (int n = 1; n <= count && !stopped; ++n) {
    if (stop.stop_requested()) {
      stopped = true;
      break;
    }
    Item item;
    item.result.item = n;
    item.result.source = job_.sources[static_cast<std::size_t>(n - 1)];
    item.folder = job_.destination_folder;
    // No folder named: no destination (the pair then ends with a destination open error).
    if (!item.folder.empty()) {
      item.result.destination = MakeDestinationPath(item.result.source, item.folder);
    }
    board_.item = n;
    board_.FileTotalBytes = 0;
    board_.FilePresentBytes = 0;
    board_.FileRemainingBytes = 0;
    board_.FilePosition = 0;
    board_.FileStartTime = services_.clock.NowMs();
    ++board_.file_generation;
    observer.FileBegun(
        FileBegin{.item = n, .source = item.result.source, .destination = item.result.destination});
    // Progress comes only once the file's beginning has been reported.
    statistics_.Resume();

    if (stop.stop_requested()) {
      item.result.loop_end = CopyLoopEnd::kStopped;
    } else {
      OpenFilePair(item);
      if (item.result.outcome == Outcome::OutcomeCopy && item.destination) CopyLoop(stop, item);
    }
    stopped = item.result.loop_end == CopyLoopEnd::kStopped || stop.stop_requested();
    statistics_.Pause();
    EndFile(item);
    observer.FileEnded(item.result);
    ++end.items_ended;
    if (item.result.complete) ++end.items_complete;
    const bool failed = item.result.outcome != Outcome::OutcomeCopy ||
                        item.result.loop_end == CopyLoopEnd::kDestinationFailed ||
                        item.result.loop_end == CopyLoopEnd::kSourceFailed;
    end.last_file = std::move(item.result);
    // A stop that came while the file ended asks no message either.
    if (stopped || stop.stop_requested()) break;
    if (failed) services_.prompts.FileMessage(*end.last_file);
  }
  statistics_.Stop();
  end.finished = !stopped && !stop.stop_requested();
  // No longer running from here on: a Start made while the end is reported (during the end's
  // sound, say) begins the next job once this thread has returned.
  board_.EndJob();
  observer.JobEnded(end);
}

bool CopyWorker::Measure(std::stop_token stop) {
  // Sizes by name; nothing is opened. A job of one item counts only its source: a destination
  // already there is the file's own business, shown by its bar.
  std::int64_t total = 0;
  std::int64_t present = 0;
  const platform::FileSystem& fs = services_.fs;
  if (job_.sources.size() == 1) {
    total = fs.SizeByName(job_.sources.front());
  } else {
    for (const std::string& source : job_.sources) {
      if (stop.stop_requested()) return false;
      if (!job_.destination_folder.empty()) {
        present += fs.SizeByName(MakeDestinationPath(source, job_.destination_folder));
      }
      total += fs.SizeByName(source);
    }
  }
  board_.JobTotalBytes = total;
  board_.JobPresentBytes = present;
  board_.JobRemainingBytes = total - present;
  board_.JobCopiedBytes = 0;
  // The job's times count from here, after the pass over the sizes.
  board_.JobStartTime = services_.clock.NowMs();
  return true;
}

void CopyWorker::OpenFilePair(Item& item) {
  FileResult& r = item.result;
  const platform::FileSystem& fs = services_.fs;
  r.outcome = Outcome::OutcomeSourceOpenError;
  auto source = fs.OpenSource(r.source);
  if (!source.ok()) {
    r.error = ErrorOf(Side::kSource, source.status());
    return;
  }
  item.source = std::move(source).value();
  r.outcome = Outcome::OutcomeDestOpenError;
  if (r.destination.empty()) {
    r.error = FileError{.side = Side::kDestination, .kind = platform::ErrorKind::kNotFound};
    return;
  }

  // A new destination is created (the name must be free); a name that is taken is opened as the
  // existing destination. Trying the creation first spares a look-up for every new file.
  auto dest = fs.CreateDestination(r.destination);
  item.created = dest.ok();
  if (!dest.ok() && dest.status().kind() == platform::ErrorKind::kAlreadyExists) {
    dest = fs.OpenDestination(r.destination);
  }
  if (!dest.ok()) {
    r.error = ErrorOf(Side::kDestination, dest.status());
    return;
  }
  item.destination = std::move(dest).value();
  // Sizes of the open files themselves: what is decided below is about these two files.
  auto source_size = item.source->Size();
  if (!source_size.ok()) {
    r.outcome = Outcome::OutcomeSourceOpenError;
    r.error = ErrorOf(Side::kSource, source_size.status());
    return;
  }
  std::int64_t dest_size = 0;
  if (!item.created) {
    auto size = item.destination->Size();
    if (!size.ok()) {
      r.error = ErrorOf(Side::kDestination, size.status());
      return;
    }
    dest_size = size.value();
  }
  if (!ClaimDestination(item)) {
    r.error = FileError{.side = Side::kDestination, .kind = platform::ErrorKind::kSharingViolation};
    return;
  }

  r.outcome = Outcome::OutcomeCopy;
  if (!item.created) {
    DecideExisting(item, source_size.value(), dest_size);
    if (dest_size > 0) {
      if (const platform::Status seek = item.destination->Seek(dest_size); !seek.ok()) {
        r.outcome = Outcome::OutcomeDestOpenError;
        r.error = ErrorOf(Side::kDestination, seek);
        return;
      }
    }
  }
  PrepareFileCounters(item, source_size.value(), dest_size);
}

bool CopyWorker::SameBytesAt(Item& item, std::int64_t offset, std::int64_t length) {
  const auto size = static_cast<std::size_t>(length);
  const std::span a(buffer_.get(), size);
  const std::span b(verify_buffer_.get(), size);
  auto read_a = item.source->ReadAt(offset, a);
  auto read_b = item.destination->ReadAt(offset, b);
  return read_a.ok() && read_b.ok() && read_a.value() == length && read_b.value() == length &&
         std::memcmp(a.data(), b.data(), size) == 0;
}

void CopyWorker::DecideExisting(Item& item, std::int64_t source_size, std::int64_t dest_size) {
  Outcome& outcome = item.result.outcome;
  if (source_size < dest_size) {
    outcome = Outcome::OutcomeSourceShorter;
    return;
  }
  // The head check: the first bytes that both files hold, up to kHeadSize, must agree. A
  // destination shorter than the head (an empty one included) is compared over its own length.
  const std::int64_t head = std::min({kHeadSize, source_size, dest_size});
  if (source_size == dest_size) {
    outcome =
        SameBytesAt(item, 0, head) ? Outcome::OutcomeAlreadyComplete : Outcome::OutcomeHeadMismatch;
    return;
  }
  if (!job_.verify) return;
  // The tail check: the last block that a shorter destination holds must agree with the source at
  // the same offsets, so that a torn end (after a crash) is never continued.
  const std::int64_t tail = std::max<std::int64_t>(0, dest_size - kTailCheckBytes);
  const bool agree =
      SameBytesAt(item, 0, head) && (dest_size == 0 || SameBytesAt(item, tail, dest_size - tail));
  if (!agree) outcome = Outcome::OutcomeHeadMismatch;
}

void CopyWorker::PrepareFileCounters(Item& item, std::int64_t source_size, std::int64_t dest_size) {
  FileResult& r = item.result;
  // A source just opened stands at 0 (the comparisons above read at offsets and move nothing).
  if (dest_size > 0) {
    if (const platform::Status seek = item.source->Seek(dest_size); !seek.ok()) {
      r.outcome = Outcome::OutcomeSourceOpenError;
      r.error = ErrorOf(Side::kSource, seek);
      return;
    }
  }
  r.FileTotalBytes = source_size;
  r.FilePosition = dest_size;
  board_.FileTotalBytes = source_size;
  board_.FileRemainingBytes = source_size - dest_size;
  board_.FilePresentBytes = dest_size;
  board_.FilePosition = dest_size;
  board_.JobCopiedBytes.fetch_add(dest_size);
  ++board_.file_generation;  // the file's sample starts again once its pair is open

  if (!FreeSpaceAllows(item.folder, source_size - dest_size)) {
    r.outcome = Outcome::OutcomeNoSpace;
    RemoveEmptyCreatedDestination(item);
  }
  services_.observer.FilePairOpened(FilePair{.item = r.item,
                                             .outcome = r.outcome,
                                             .FileTotalBytes = source_size,
                                             .FilePresentBytes = dest_size,
                                             .ResumeOffset = dest_size});
}

bool CopyWorker::FreeSpaceAllows(const std::string& folder, std::int64_t bytes) {
  if (bytes <= 0) return true;
  if (folder != free_space_folder_ || free_space_left_ < bytes) {
    // Free space that cannot be determined does not stop the copy; a write that falls short does.
    const std::optional<std::int64_t> free = services_.fs.FreeSpace(folder);
    free_space_folder_ = folder;
    free_space_left_ = free.value_or(-1);
    if (!free) return true;
    if (bytes > *free) return false;
  }
  free_space_left_ -= bytes;
  return true;
}

void CopyWorker::CopyLoop(std::stop_token stop, Item& item) {
  FileResult& r = item.result;
  const std::span buffer(buffer_.get(), static_cast<std::size_t>(kTransferBytes));
  std::int64_t position = r.FilePosition;
  for (;;) {
    const platform::BlockCounts counts =
        services_.fs.CopyBlock(*item.source, *item.destination, buffer);
    position += counts.written;
    board_.FilePosition.store(position, std::memory_order_relaxed);
    board_.JobCopiedBytes.fetch_add(counts.written, std::memory_order_relaxed);
    if (counts.failure || counts.written < counts.read) {
      // A block that fell short without a reason is the destination's failure all the same: the
      // destination must stay a prefix of its source.
      const platform::BlockFailure failure = counts.failure.value_or(
          platform::BlockFailure{.source = false, .kind = platform::ErrorKind::kIoError});
      const Side side = failure.source ? Side::kSource : Side::kDestination;
      r.loop_end =
          side == Side::kSource ? CopyLoopEnd::kSourceFailed : CopyLoopEnd::kDestinationFailed;
      r.error = FileError{.side = side, .kind = failure.kind};
      break;
    }
    if (counts.read == 0) {
      r.loop_end = CopyLoopEnd::kEndOfSource;
      break;
    }
    if (stop.stop_requested()) {
      r.loop_end = CopyLoopEnd::kStopped;
      break;
    }
  }
  r.FilePosition = position;
}

void CopyWorker::EndFile(Item& item) {
  FileResult& r = item.result;
  if (r.loop_end == CopyLoopEnd::kEndOfSource) {
    // Read to its end: complete when the source still ends where the copy did.
    auto size = item.source->Size();
    r.complete = size.ok() && size.value() == r.FilePosition;
    r.FileTotalBytes = size.ok() ? size.value() : r.FileTotalBytes;
  } else {
    r.complete = r.loop_end == CopyLoopEnd::kNotRun && r.outcome == Outcome::OutcomeAlreadyComplete;
  }
  item.source.reset();
  item.destination.reset();
}

void CopyWorker::RemoveEmptyCreatedDestination(Item& item) {
  // A destination that this open created, found with no room for its source, is removed while it
  // is still held (and so still empty); one that holds copied bytes is kept, so it can be
  // continued once there is room.
  if (!item.created) return;
  auto size = item.destination->Size();
  if (!size.ok() || size.value() != 0) return;
  auto identity = item.destination->Identity();
  if (!services_.fs.RemoveFile(item.result.destination).ok()) return;  // a leftover empty file
  // The file is gone: its number may come back for another file of this job.
  if (identity.ok()) destinations_.erase({identity.value().device, identity.value().number});
}

bool CopyWorker::ClaimDestination(Item& item) {
  // Two items whose destinations are one file (two sources of one name from a list file's
  // subfolders, or names that differ only in letter case on a destination that ignores it) would
  // append one source to the other: the later one is refused.
  auto identity = item.destination->Identity();
  return identity.ok() &&
         destinations_.insert({identity.value().device, identity.value().number}).second;
}

}  // namespace tarnbeck::engine
