// The copy worker's wait for a file that went away with its device or connection: a share whose
// server no longer answers, a stick pulled out. The file is continued once its source and its
// destination are back, through the same open and proof as any continued file.
#include <algorithm>

#include "engine/copy_worker.h"
#include "platform/long_path.h"

namespace tarnbeck::engine {
namespace {

using platform::ErrorKind;

// I/O errors that are not followed by a longer proven copy, after which a file is given up even
// though it opens again: a device that fails at ever other places is failing, not gone.
constexpr int kMostIoErrorsUnproven = 3;

std::string FolderHolding(const std::string& path) {
  std::string folder = platform::FolderOf(path);
  return folder.empty() ? std::string(".") : folder;
}

}  // namespace

void CopyWorker::CopyFile(std::stop_token stop, Item& item) {
  for (;;) {
    OpenFilePair(stop, item);
    FileResult& r = item.result;
    if (r.outcome == Outcome::OutcomeCopy && item.destination &&
        r.loop_end == CopyLoopEnd::kNotRun) {
      CopyLoop(stop, item);
    }
    if (!MayWait(item) || !WaitForFiles(stop, item)) return;
    PrepareReopen(item);
  }
}

bool CopyWorker::TakeVolumes(Item& item) {
  // Only a job that waits needs them; one look at each folder per file.
  if (job_.device_wait_ms <= 0) return true;
  const platform::FileSystem& fs = services_.fs;
  auto source = fs.VolumeOf(FolderHolding(item.result.source));
  auto destination = fs.VolumeOf(FolderHolding(item.result.destination));
  if (!source.ok() || !destination.ok()) return true;  // not known: the file is not waited for
  if (!destination_volume_) destination_volume_ = destination.value();
  item.source_volume = source.value();
  last_source_folder_ = FolderHolding(item.result.source);
  last_source_volume_ = source.value();
  if (!platform::MaybeSameVolume(*destination_volume_, destination.value())) {
    item.destination_volume = destination_volume_;
    return false;
  }
  item.destination_volume = destination.value();
  return true;
}

void CopyWorker::ExpectVolumes(Item& item) {
  if (job_.device_wait_ms <= 0 || !last_source_volume_ || !destination_volume_ ||
      FolderHolding(item.result.source) != last_source_folder_) {
    return;
  }
  item.source_volume = last_source_volume_;
  item.destination_volume = destination_volume_;
}

bool CopyWorker::MayWait(Item& item) {
  const FileResult& r = item.result;
  if (job_.device_wait_ms <= 0 || !r.error || r.loop_end == CopyLoopEnd::kStopped ||
      !item.source_volume || !item.destination_volume) {
    return false;
  }
  switch (r.error->kind) {
    case ErrorKind::kDeviceGone:
      return true;
    case ErrorKind::kNotFound:
      // Gone between the look that found it back and the open: its file system went again.
      return item.reopening;
    case ErrorKind::kIoError: {
      // A share whose connection dropped fails the calls on its open files with an I/O error,
      // and so does a damaged sector. The files are opened again: a share that is back goes on;
      // a failure again at the same place is damage, and the file ends as it would have.
      const std::int64_t at = r.FilePosition;
      if ((item.io_error_at && *item.io_error_at == at) ||
          ++item.io_errors_unproven >= kMostIoErrorsUnproven) {
        return false;
      }
      item.io_error_at = at;
      return true;
    }
    default:
      return false;  // no space, no permission ...: the file ends at once
  }
}

bool CopyWorker::WaitForFiles(std::stop_token stop, Item& item) {
  FileResult& r = item.result;
  const platform::Clock& clock = services_.clock;
  // Nothing of the lost file system stays open, so that it can be unmounted and mounted again.
  item.source.reset();
  item.destination.reset();
  const Side side = r.error->side;
  board_.wait_began_ms = clock.NowMs();
  board_.waiting = side == Side::kSource ? Waiting::kForSource : Waiting::kForDestination;
  services_.observer.FileWaiting(FileWait{
      .item = r.item, .side = side, .kind = r.error->kind, .bound_ms = job_.device_wait_ms});
  const std::int64_t deadline = clock.NowMs() + job_.device_wait_ms;
  std::int64_t pause = kFirstWaitPauseMs;
  bool back = false;
  // The first look comes at once: a share that reconnects by itself is back by now.
  while (!stop.stop_requested()) {
    if (FilesBack(item)) {
      back = true;
      break;
    }
    const std::int64_t left = deadline - clock.NowMs();
    if (left <= 0 || wake_.PauseUnlessStopped(stop, std::min(pause, left))) break;
    pause = std::min(pause * 2, kLongestWaitPauseMs);
  }
  board_.waiting = Waiting::kNo;
  if (!back && stop.stop_requested()) r.loop_end = CopyLoopEnd::kStopped;
  services_.observer.FileWaitEnded(r.item, back);
  return back;
}

bool CopyWorker::FilesBack(const Item& item) const {
  // Back means: the folder is on the file system it was on (not the empty mount point left by an
  // unmount), and the file is there, at least as long as what was proven copied; a destination
  // that was never opened needs only its folder back. Nothing is created, and the open that
  // follows proves the rest.
  const platform::FileSystem& fs = services_.fs;
  const auto back = [&](const std::string& path, const platform::VolumeIdentity& volume,
                        bool file_too) {
    auto now = fs.VolumeOf(FolderHolding(path));
    return now.ok() && platform::MaybeSameVolume(volume, now.value()) &&
           (!file_too || (fs.FileExists(path) && fs.SizeByName(path) >= item.proven));
  };
  return back(item.result.source, *item.source_volume, true) &&
         back(item.result.destination, *item.destination_volume, item.destination_opened);
}

void CopyWorker::PrepareReopen(Item& item) {
  FileResult& r = item.result;
  // Trusted without a comparison: what this job saw on the device, less what a failing source
  // handed over last.
  std::int64_t trusted = item.on_device;
  if (r.error->side == Side::kSource) {
    trusted = std::min(trusted, r.FilePosition - kSuspectBeforeSourceFailure);
  }
  item.reopen_trusted = std::max<std::int64_t>(0, trusted);
  item.source_before_wait = item.source_info;
  // The file begins again from its open; what it had counted is counted again there.
  if (item.counted) board_.JobCopiedBytes.fetch_sub(r.FilePosition);
  item.counted = false;
  r.FilePosition = 0;
  destinations_.erase(
      {item.destination_info.identity.device, item.destination_info.identity.number});
  // A pair whose destination was never opened is opened as for the first time (and may create
  // it); any other opens only the files that are there.
  item.reopening = item.destination_opened;
  item.record.reset();
  r.outcome = Outcome::OutcomeCopy;
  r.loop_end = CopyLoopEnd::kNotRun;
  r.error.reset();
  r.complete = false;
}

void CopyWorker::DecideReopened(std::stop_token stop, Item& item) {
  FileResult& r = item.result;
  const std::int64_t source_size = item.source_info.size;
  const std::int64_t dest_size = item.destination_info.size;
  if (source_size < dest_size) {
    r.outcome = Outcome::OutcomeSourceShorter;  // the source changed while it was away
    return;
  }
  // A source that changed while it was away, or a destination shorter than what was trusted,
  // leaves nothing trusted but what the job was told not to check. (The identities are not
  // asked: a stick plugged in again is mounted anew, with new numbers for the same files.)
  const bool unchanged = source_size == item.source_before_wait.size &&
                         item.source_info.modified_ns == item.source_before_wait.modified_ns &&
                         dest_size >= item.reopen_trusted;
  std::int64_t from = unchanged ? item.reopen_trusted : 0;
  if (!job_.verify) from = std::max(from, item.resumed_at);
  from = std::min(from, dest_size);
  const std::int64_t head = job_.verify ? std::min({kHeadSize, source_size, dest_size}) : 0;
  const Comparison compared = CompareHeadAndRest(stop, item, head, from);
  switch (compared.end) {
    case Comparison::End::kStopped:
    case Comparison::End::kFailed:
      return;
    case Comparison::End::kDiffer:
      if (compared.first_difference < std::max(head, item.resumed_at)) {
        // Not a byte this job wrote: the destination is not what the job left.
        r.outcome = Outcome::OutcomeHeadMismatch;
        return;
      }
      // This job's own bytes differ: a device that lost what it had not yet written, a source
      // that handed over a read cut short. They are cut off and copied again.
      CutTornTail(item, compared.first_difference);
      if (r.outcome != Outcome::OutcomeCopy) return;
      break;
    case Comparison::End::kSame:
      break;
  }
  // What was compared goes to the device now, so that a loss to come trusts it.
  if (item.destination_info.size > from) {
    if (const platform::Status synced = item.destination->Sync(); !synced.ok()) {
      r.outcome = Outcome::OutcomeDestOpenError;
      r.error = ErrorOf(Side::kDestination, synced);
      return;
    }
  }
  item.on_device = item.destination_info.size;
  if (!job_.verify) {
    item.record.reset();  // continued unchecked, as asked: never taken for proven later
  } else if (item.record) {
    item.record->confirmed = item.destination_info.size;
  }
}

}  // namespace tarnbeck::engine
