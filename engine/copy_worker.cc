#include "engine/copy_worker.h"

#include <algorithm>
#include <optional>
#include <span>

#include "engine/source_list.h"

namespace tarnbeck::engine {
namespace {

using platform::ErrorKind;

bool Failed(const FileResult& r) {
  return r.outcome != Outcome::OutcomeCopy || r.loop_end == CopyLoopEnd::kDestinationFailed ||
         r.loop_end == CopyLoopEnd::kSourceFailed || r.loop_end == CopyLoopEnd::kDestinationChanged;
}

}  // namespace

CopyWorker::CopyWorker(JobDescription job, JobServices services, ProgressBoard& board,
                       StopWake& wake)
    : job_(std::move(job)),
      services_(services),
      board_(board),
      wake_(wake),
      statistics_(board, services.clock, services.observer),
      buffer_(std::make_unique<std::byte[]>(kTransferBytes)),
      verify_buffer_(std::make_unique<std::byte[]>(kTransferBytes)) {}

void CopyWorker::Run(std::stop_token stop) {
  JobObserver& observer = services_.observer;
  const int count = static_cast<int>(job_.sources.size());
  board_.BeginJob(count, services_.clock.NowMs());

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
    } else if (item.result.source.find(kCR) != std::string::npos) {
      item.result.outcome = Outcome::OutcomeSourceNameHasCR;  // refused; nothing is opened
    } else {
      CopyFile(stop, item);
    }
    stopped = item.result.loop_end == CopyLoopEnd::kStopped || stop.stop_requested();
    statistics_.Pause();
    EndFile(item);
    observer.FileEnded(item.result);
    ++end_.items_ended;
    if (item.result.complete) ++end_.items_complete;
    const bool failed = Failed(item.result);
    end_.last_file = std::move(item.result);
    // A stop that came while the file ended asks no message either.
    if (stopped || stop.stop_requested()) break;
    if (failed) services_.prompts.FileMessage(*end_.last_file);
    // After the file's end has been told: its group may be made durable now.
    if (!group_items_.empty() &&
        (group_bytes_ >= kGroupBytes || services_.clock.NowMs() - group_started_ms_ >= kGroupMs)) {
      SyncGroup();
    }
  }
  // The small files copied whole are on the device before the job says it has ended.
  SyncGroup();
  statistics_.Stop();
  end_.finished = !stopped && !stop.stop_requested();
  // No longer running from here on: a Start made while the end is reported (during the end's
  // sound, say) begins the next job once this thread has returned.
  board_.EndJob();
  observer.JobEnded(end_);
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

void CopyWorker::OpenFilePair(std::stop_token stop, Item& item) {
  FileResult& r = item.result;
  const platform::FileSystem& fs = services_.fs;
  r.outcome = Outcome::OutcomeSourceOpenError;
  auto source = fs.OpenSource(r.source);
  if (!source.ok()) {
    r.error = ErrorOf(Side::kSource, source.status());
    if (!item.source_volume) ExpectVolumes(item);
    return;
  }
  item.source = std::move(source).value();
  r.outcome = Outcome::OutcomeDestOpenError;
  if (r.destination.empty()) {
    r.error = FileError{.side = Side::kDestination, .kind = ErrorKind::kNotFound};
    return;
  }

  if (!item.reopening && !TakeVolumes(item)) {
    // The destination folder is no longer on the file system the job's first destination was on:
    // its device went away between two files, and the folder is the empty mount point on the
    // disk above it. Nothing is created there; the file waits for the device.
    r.error = FileError{.side = Side::kDestination, .kind = ErrorKind::kDeviceGone};
    return;
  }
  // A new destination is created (the name must be free); a name that is taken is opened as the
  // existing destination. Trying the creation first spares a look-up for every new file.
  // A pair opened again after a wait opens only the destination that is there: a wait creates
  // nothing.
  auto dest =
      item.reopening ? fs.OpenDestination(r.destination) : fs.CreateDestination(r.destination);
  if (!item.reopening) item.created = dest.ok();
  if (!dest.ok() && dest.status().kind() == ErrorKind::kAlreadyExists) {
    dest = fs.OpenDestination(r.destination);
  }
  if (!dest.ok()) {
    r.error = ErrorOf(Side::kDestination, dest.status());
    return;
  }
  item.destination = std::move(dest).value();
  item.destination_opened = true;
  // What is decided below is about these two open files.
  auto source_info = item.source->Info();
  if (!source_info.ok()) {
    r.outcome = Outcome::OutcomeSourceOpenError;
    r.error = ErrorOf(Side::kSource, source_info.status());
    return;
  }
  auto dest_info = item.destination->Info();
  if (!dest_info.ok()) {
    r.error = ErrorOf(Side::kDestination, dest_info.status());
    return;
  }
  item.source_info = source_info.value();
  item.destination_info = dest_info.value();
  // Nothing of the destination is this job's own until the copy begins at its end.
  if (!item.reopening) item.resumed_at = item.destination_info.size;
  if (!ClaimDestination(item)) {
    r.error = FileError{.side = Side::kDestination, .kind = ErrorKind::kSharingViolation};
    return;
  }

  const std::int64_t source_size = item.source_info.size;
  r.outcome = Outcome::OutcomeCopy;
  r.FileTotalBytes = source_size;
  board_.FileTotalBytes = source_size;
  if (source_size > kSmallFileBytes) {
    item.record = ProofRecord{.source = item.source_info.identity,
                              .source_size = source_size,
                              .source_modified_ns = item.source_info.modified_ns,
                              .destination = item.destination_info.identity};
  }
  if (item.reopening) {
    DecideReopened(stop, item);
  } else if (!item.created) {
    DecideExisting(stop, item);
  }
  if (r.outcome == Outcome::OutcomeCopy && r.loop_end == CopyLoopEnd::kNotRun) {
    const std::int64_t resume = item.destination_info.size;
    if (!item.reopening) item.resumed_at = resume;  // after a torn tail was cut
    // Proven the source's bytes (compared, or vouched for by the record), unless continued
    // unchecked.
    if (job_.verify) item.proven = std::max(item.proven, resume);
    if (resume > 0) {
      if (const platform::Status seek = item.destination->Seek(resume); !seek.ok()) {
        r.outcome = Outcome::OutcomeDestOpenError;
        r.error = ErrorOf(Side::kDestination, seek);
        return;
      }
    }
  }
  if (r.loop_end == CopyLoopEnd::kNotRun) PrepareFileCounters(item);
}

void CopyWorker::PrepareFileCounters(Item& item) {
  FileResult& r = item.result;
  const std::int64_t source_size = item.source_info.size;
  const std::int64_t dest_size = item.destination_info.size;
  // A source just opened stands at 0 (the comparisons above read at offsets and move nothing).
  if (dest_size > 0) {
    if (const platform::Status seek = item.source->Seek(dest_size); !seek.ok()) {
      r.outcome = Outcome::OutcomeSourceOpenError;
      r.error = ErrorOf(Side::kSource, seek);
      return;
    }
  }
  r.FilePosition = dest_size;
  board_.FileTotalBytes = source_size;
  board_.FileRemainingBytes = source_size - dest_size;
  board_.FilePresentBytes = dest_size;
  board_.FilePosition = dest_size;
  board_.JobCopiedBytes.fetch_add(dest_size);
  item.counted = true;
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
  // The small files waiting for their group's sync go to the device first: a long copy must not
  // hold them back, nor a stop wait on them later.
  if (item.record) SyncGroup();
  const std::span buffer(buffer_.get(), static_cast<std::size_t>(kTransferBytes));
  std::int64_t position = r.FilePosition;
  // The window being written, and the one handed to the device before it (not yet waited for).
  // The first window reaches back to what the record confirmed: the bytes between that and the
  // resume offset were compared, not yet known to be on the device.
  std::int64_t window_start = item.record ? std::min(item.record->confirmed, position) : position;
  std::optional<std::pair<std::int64_t, std::int64_t>> handed;
  std::int64_t window_bytes = kMinWindowBytes;
  std::int64_t handed_at_ms = 0;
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
          platform::BlockFailure{.source = false, .kind = ErrorKind::kIoError});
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
    if (position - window_start >= window_bytes) {
      // The full window goes to the device; the one before it must be there by now. The time is
      // taken before the hand-over, which itself may wait on a busy device.
      const std::int64_t now = services_.clock.NowMs();
      (void)item.destination->StartWriteBack(window_start, position - window_start);
      if (handed) {
        if (!ConfirmWindow(item, handed->first, handed->second, position)) break;
        // The next window holds what the device takes in about kWindowMs. It grows to at most
        // twice its size at a time: a device with a write cache (a USB stick, a throttle's first
        // slice) takes a first window at once and only then shows its steady rate, and one quick
        // measure must not let the rest of the file run ahead of it. It shrinks at once.
        const std::int64_t took = std::max<std::int64_t>(1, services_.clock.NowMs() - handed_at_ms);
        const std::int64_t rate_window = (handed->second - handed->first) * kWindowMs / took;
        window_bytes =
            std::clamp(std::min(rate_window, 2 * window_bytes), kMinWindowBytes, kMaxWindowBytes);
      }
      handed = {window_start, position};
      handed_at_ms = now;
      window_start = position;
    }
    if (stop.stop_requested()) {
      r.loop_end = CopyLoopEnd::kStopped;
      break;
    }
  }
  r.FilePosition = position;
  if (r.loop_end == CopyLoopEnd::kEndOfSource) {
    Complete(item);
  } else if (item.record && r.loop_end != CopyLoopEnd::kDestinationChanged) {
    if (r.loop_end == CopyLoopEnd::kSourceFailed) {
      // What the failing source handed over last is not vouched for, on the device or not: the
      // next job compares it, and copies again what differs.
      item.record->confirmed = std::min(
          item.record->confirmed, std::max(kHeadSize, position - kSuspectBeforeSourceFailure));
    }
    // Left as it is now: a later write by another program changes the time and voids the record.
    // (A copy that is killed leaves the time of its last window; a later job then trusts the
    // engine's own, unconfirmed bytes to be compared, and nothing else.)
    if (auto info = item.destination->Info(); info.ok()) {
      item.record->destination_modified_ns = info.value().modified_ns;
      WriteRecord(item);
    }
  }
}

void CopyWorker::EndFile(Item& item) {
  FileResult& r = item.result;
  if (r.loop_end == CopyLoopEnd::kNotRun && r.outcome == Outcome::OutcomeAlreadyComplete) {
    r.complete = true;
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
  platform::Status removed = item.destination->RemoveWhileHeld();
  if (removed.kind() == ErrorKind::kUnsupported) {
    removed = services_.fs.RemoveFile(item.result.destination);
  }
  if (!removed.ok()) return;  // a leftover empty file
  // The file is gone: its number may come back for another file of this job.
  if (identity.ok()) destinations_.erase({identity.value().device, identity.value().number});
}

bool CopyWorker::ClaimDestination(Item& item) {
  // Two items whose destinations are one file (two sources of one name from a list file's
  // subfolders, or names that differ only in letter case on a destination that ignores it) would
  // append one source to the other: the later one is refused.
  const platform::FileIdentity& identity = item.destination_info.identity;
  return destinations_.insert({identity.device, identity.number}).second;
}

}  // namespace tarnbeck::engine
