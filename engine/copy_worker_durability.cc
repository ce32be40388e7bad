// The copy worker's durability: the windows handed to the device and waited for, the look for a
// destination that another program shortened, the completion of a file (its time, its sync, or
// its place in a group of small files synced together), and the records that vouch for what
// reached the device.
#include <algorithm>
#include <optional>

#include "engine/copy_worker.h"

namespace tarnbeck::engine {

using platform::ErrorKind;

bool CopyWorker::ConfirmWindow(Item& item, std::int64_t from, std::int64_t to,
                               std::int64_t position) {
  FileResult& r = item.result;
  const platform::Status waited = item.destination->WaitWriteBack(from, to - from);
  if (!waited.ok() && waited.kind() != ErrorKind::kUnsupported) {
    // The device did not take the window: its error is told once, here, and no later sync would
    // repeat it.
    r.loop_end = CopyLoopEnd::kDestinationFailed;
    r.error = ErrorOf(Side::kDestination, waited);
    return false;
  }
  if (!DestinationUntouched(item, from, position)) return false;
  if (waited.ok()) item.on_device = std::max(item.on_device, to);
  if (waited.ok() && to > item.proven) {
    item.proven = to;
    item.io_errors_unproven = 0;
  }
  if (waited.ok() && item.record) {
    item.record->confirmed = to;
    item.record->destination_modified_ns = 0;  // being written: no time of its own to keep
    WriteRecord(item);
  }
  return true;
}

bool CopyWorker::DestinationUntouched(Item& item, std::int64_t from, std::int64_t position) {
  // Another program that shortened the destination while it grows is undone by the next transfer,
  // which extends it again: what it cut off reads as a hole of zeros. So the size must still reach
  // the position, and what was written since `from` must hold no hole that the source lacks.
  FileResult& r = item.result;
  const auto failed = [&r](Side side, const platform::Status& status) {
    r.loop_end =
        side == Side::kSource ? CopyLoopEnd::kSourceFailed : CopyLoopEnd::kDestinationFailed;
    r.error = ErrorOf(side, status);
    return false;
  };
  const auto changed = [&r] {
    r.loop_end = CopyLoopEnd::kDestinationChanged;
    return false;
  };
  auto info = item.destination->Info();
  if (!info.ok()) return failed(Side::kDestination, info.status());
  if (info.value().size < position) return changed();
  const std::int64_t end = std::min(position, info.value().size);
  for (std::int64_t at = from; at < end;) {
    auto hole = item.destination->NextHole(at);
    if (!hole.ok()) return failed(Side::kDestination, hole.status());
    if (hole.value() >= end) return true;
    // A hole where the source has one too is the source's own (a file system that copies holes
    // as holes); one where the source holds data was cut by another program.
    auto source_hole = item.source->NextHole(hole.value());
    if (!source_hole.ok()) return failed(Side::kSource, source_hole.status());
    if (source_hole.value() != hole.value()) return changed();
    auto data = item.destination->NextData(hole.value());
    if (!data.ok()) return failed(Side::kDestination, data.status());
    at = data.value();
  }
  return true;
}

void CopyWorker::Complete(Item& item) {
  FileResult& r = item.result;
  // Read to its end: a whole copy when the source still ends where the copy did.
  auto source_size = item.source->Size();
  if (!source_size.ok()) {
    r.loop_end = CopyLoopEnd::kSourceFailed;
    r.error = ErrorOf(Side::kSource, source_size.status());
    return;
  }
  if (source_size.value() != r.FilePosition) return;
  r.FileTotalBytes = source_size.value();
  // The last look at what was written since the last window (a small file's copy is one or two
  // transfers long, with no window: nothing can come between them that a look would catch).
  if (item.record && !DestinationUntouched(item, item.destination_info.size, r.FilePosition)) {
    return;
  }
  // The copy takes the source's modification time, then goes to the device, before it is called
  // complete.
  if (const platform::Status timed =
          item.destination->SetModifiedTime(item.source_info.modified_ns);
      !timed.ok()) {
    r.loop_end = CopyLoopEnd::kDestinationFailed;
    r.error = ErrorOf(Side::kDestination, timed);
    return;
  }
  if (r.FileTotalBytes <= kSmallFileBytes && !item.record && !whole_sync_unsupported_) {
    // With the small files after it: one sync of the file system for the group.
    r.awaiting_group_sync = true;
    if (group_items_.empty()) group_started_ms_ = services_.clock.NowMs();
    group_items_.push_back(r.item);
    group_paths_.push_back(r.destination);
    if (item.created) group_new_folders_.insert(item.folder);
    group_bytes_ += r.FileTotalBytes;
    if (!group_anchor_) group_anchor_ = std::move(item.destination);
    return;
  }
  platform::Status synced = item.destination->Sync();
  if (synced.ok() && item.created) synced = services_.fs.SyncFolder(item.folder);
  if (!synced.ok()) {
    r.loop_end = CopyLoopEnd::kDestinationFailed;
    r.error = ErrorOf(Side::kDestination, synced);
    return;
  }
  if (item.record) {
    item.record->confirmed = r.FilePosition;
    item.record->complete = true;
    item.record->destination_modified_ns = item.source_info.modified_ns;
    WriteRecord(item);
  }
  r.complete = true;
}

std::string CopyWorker::RecordPath(const Item& item) const {
  const platform::FileIdentity& id = item.destination_info.identity;
  return services_.record_folder + platform::kPathSeparator + std::to_string(id.device) + "-" +
         std::to_string(id.number) + ".proof";
}

std::optional<std::string> CopyWorker::ReadRecord(Item& item) {
  auto text = item.destination->ReadRecord();
  if (text.ok()) return text.value();
  if (text.status().kind() != ErrorKind::kUnsupported || services_.record_folder.empty()) {
    return std::nullopt;
  }
  // A file system without records of its own: the record is kept in the record folder.
  const std::string path = RecordPath(item);
  if (!services_.fs.FileExists(path)) return std::nullopt;
  auto kept = services_.fs.ReadWholeFile(path, kMaxRecordFileBytes);
  if (!kept.ok()) return std::nullopt;
  return std::move(kept).value();
}

void CopyWorker::WriteRecord(Item& item) {
  // A record that cannot be kept only costs a comparison later.
  if (!item.record || !item.destination) return;
  const std::string text = FormatRecord(*item.record);
  const platform::Status written = item.destination->WriteRecord(text);
  if (written.ok() || written.kind() != ErrorKind::kUnsupported ||
      services_.record_folder.empty()) {
    return;
  }
  if (!services_.fs.DirectoryExists(services_.record_folder)) {
    (void)services_.fs.CreateDirectories(services_.record_folder);
  }
  (void)services_.fs.ReplaceFile(RecordPath(item), text);
}

void CopyWorker::RemoveRecord(Item& item) {
  const platform::Status removed = item.destination->RemoveRecord();
  if (removed.ok() || removed.kind() != ErrorKind::kUnsupported ||
      services_.record_folder.empty()) {
    return;
  }
  const std::string path = RecordPath(item);
  if (services_.fs.FileExists(path)) (void)services_.fs.RemoveFile(path);
}

void CopyWorker::SyncGroup() {
  if (group_items_.empty()) return;
  platform::Status synced = services_.fs.SyncFileSystemOf(*group_anchor_);
  group_anchor_.reset();
  if (!synced.ok() && synced.kind() == ErrorKind::kUnsupported) {
    whole_sync_unsupported_ = true;
    synced = SyncGroupFileByFile();
  }
  std::vector<int> items = std::move(group_items_);
  group_items_.clear();
  group_paths_.clear();
  group_new_folders_.clear();
  group_bytes_ = 0;
  if (synced.ok()) {
    end_.items_complete += static_cast<int>(items.size());
    if (end_.last_file && end_.last_file->awaiting_group_sync) {
      end_.last_file->awaiting_group_sync = false;
      end_.last_file->complete = true;
    }
  } else if (end_.last_file && end_.last_file->awaiting_group_sync) {
    end_.last_file->awaiting_group_sync = false;
    end_.last_file->loop_end = CopyLoopEnd::kDestinationFailed;
    end_.last_file->error = ErrorOf(Side::kDestination, synced);
  }
  services_.observer.FilesDurable(items, synced.ok());
}

platform::Status CopyWorker::SyncGroupFileByFile() {
  const platform::FileSystem& fs = services_.fs;
  for (const std::string& path : group_paths_) {
    auto file = fs.OpenDestination(path);
    if (!file.ok()) return file.status();
    if (platform::Status synced = file.value()->Sync(); !synced.ok()) return synced;
  }
  for (const std::string& folder : group_new_folders_) {
    if (platform::Status synced = fs.SyncFolder(folder); !synced.ok()) return synced;
  }
  return platform::Status::Ok();
}

}  // namespace tarnbeck::engine
