// The copy worker: the run of one job, on the job's worker thread. Inside the engine only; the
// front ends use CopyEngine.
//
// Only ever appends to a destination, from the source's bytes at the same offsets (see
// copy_engine.h); the one exception is a tail that the engine wrote itself beyond what its record
// confirmed on the device, which a crash tore: that tail is cut back and copied again. Tests the
// stop token after every transfer and before every item; once a stop is requested it copies no
// further block, opens no further file and asks no message.
//
// A file whose source or destination goes away with its device or connection in the middle of
// its copy is waited for (see JobDescription::device_wait_ms), with nothing of it held open, and
// continued through the same open and proof as any continued file once both are back; a wait
// creates no file.
//
// "Complete" is only ever said of a destination that is proven the source's bytes (copied to the
// end of the source, compared whole, or vouched for by the engine's own record) and that is on the
// device (synced, alone or with the small files of its group).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "engine/copy_engine.h"
#include "engine/progress_board.h"
#include "engine/proof_record.h"
#include "engine/statistics.h"
#include "engine/stop_wake.h"
#include "platform/file.h"
#include "platform/file_system.h"

namespace tarnbeck::engine {

// The error of a file pair, from the status of the call on `side` that failed.
inline FileError ErrorOf(Side side, const platform::Status& status) {
  return FileError{.side = side, .kind = status.kind()};
}

class CopyWorker {
 public:
  // `wake` cuts the pauses of a wait short once a stop has been asked; it must outlive the worker.
  CopyWorker(JobDescription job, JobServices services, ProgressBoard& board, StopWake& wake);
  CopyWorker(const CopyWorker&) = delete;
  CopyWorker& operator=(const CopyWorker&) = delete;

  // The whole job: measures it, then opens, copies (or reports) and ends each item, then reports
  // the job's end. Worker thread.
  void Run(std::stop_token stop);

 private:
  // What one item has been through.
  struct Item {
    FileResult result;
    std::unique_ptr<platform::File> source;
    std::unique_ptr<platform::File> destination;
    std::string folder;
    bool created = false;  // its destination was created (empty) by this open
    platform::FileInfo source_info;
    platform::FileInfo destination_info;
    // The record to keep while the destination grows; nullopt: none is kept for this file (too
    // small to need one, or continued without a check).
    std::optional<ProofRecord> record;
    // For a wait for a lost file: the file systems that held both files' folders when the pair
    // was first opened (nullopt: not known, and the file is not waited for), the destination's
    // length known to be the source's bytes on the device, whether the pair is being opened again
    // after a wait, and the I/O errors after which the files opened again.
    std::optional<platform::VolumeIdentity> source_volume;
    std::optional<platform::VolumeIdentity> destination_volume;
    std::int64_t proven = 0;
    // Where this job's own bytes begin (the destination's length at the first open), the end of
    // the last window this job saw on the device, and, for a pair opened again after a wait, what
    // is trusted without a comparison and the source as it was before the loss.
    std::int64_t resumed_at = 0;
    std::int64_t on_device = 0;
    std::int64_t reopen_trusted = 0;
    platform::FileInfo source_before_wait;
    bool reopening = false;
    bool destination_opened = false;  // the pair's destination was opened (or created) once
    bool counted = false;             // the destination's bytes are in the job's copied bytes
    std::optional<std::int64_t> io_error_at;
    int io_errors_unproven = 0;  // I/O errors since `proven` last grew
  };

  // How a comparison of the two files ended.
  struct Comparison {
    enum class End { kSame, kDiffer, kStopped, kFailed } end = End::kSame;
    std::int64_t first_difference = 0;  // kDiffer
    FileError error;                    // kFailed
  };

  bool Measure(std::stop_token stop);
  // Opens, decides and copies one item, waiting for its files while they are gone with their
  // device (copy_worker_wait.cc).
  void CopyFile(std::stop_token stop, Item& item);
  void OpenFilePair(std::stop_token stop, Item& item);
  // Notes the file systems of the item's folders; false when the destination folder is on another
  // file system than the job's first destination was (no such look when the job does not wait):
  // the item then waits for the job's destination file system to be back.
  bool TakeVolumes(Item& item);
  // For a source that would not open: the file systems its folders had for the job's last item
  // from the same folder, so that a share gone between two files is waited for like one gone
  // during a file (nothing noted when the folder is new to the job).
  void ExpectVolumes(Item& item);
  // True when the file's failure may be its device's or connection's loss, and the job waits.
  bool MayWait(Item& item);
  // Waits until both files are back, the bound passes or a stop is asked; true when they are
  // back. Holds neither file open.
  bool WaitForFiles(std::stop_token stop, Item& item);
  bool FilesBack(const Item& item) const;
  void PrepareReopen(Item& item);
  void DecideExisting(std::stop_token stop, Item& item);
  // The pair opened again after a wait: compares what this job wrote after the last window it saw
  // on the device (and before a source's failure, what it read while the source was failing),
  // cuts off what differs from the source and makes the rest durable (copy_worker_wait.cc).
  void DecideReopened(std::stop_token stop, Item& item);
  Comparison Compare(std::stop_token stop, Item& item, std::int64_t from, std::int64_t to);
  // Compares the head [0, head), then, when it is the same, [max(head, from), the destination's
  // end). A stop ends the file as stopped, a failed read with the open error of its side.
  Comparison CompareHeadAndRest(std::stop_token stop, Item& item, std::int64_t head,
                                std::int64_t from);
  // Cuts the destination back to `length`, the bytes before it being the source's; the file then
  // goes on from there. On failure the file ends with a head mismatch and keeps what it has.
  void CutTornTail(Item& item, std::int64_t length);
  void PrepareFileCounters(Item& item);
  void CopyLoop(std::stop_token stop, Item& item);
  // Waits for the window [from, to) to be on the device and looks at the destination; false (and
  // the file's end set) when the device failed or another program changed it.
  bool ConfirmWindow(Item& item, std::int64_t from, std::int64_t to, std::int64_t position);
  // True when the destination reaches `position` and holds no hole after `from` that the source
  // lacks. Otherwise false with the file's end set: kDestinationChanged when another program
  // shortened it or cut a hole into it; the failing file's error when a look at it failed (a
  // file system that is gone says nothing of what another program did).
  bool DestinationUntouched(Item& item, std::int64_t from, std::int64_t position);
  void Complete(Item& item);
  void EndFile(Item& item);
  // The destination's record: kept with the file where its file system allows, else in the
  // record folder of the job's services (a file named after the destination's identity).
  std::optional<std::string> ReadRecord(Item& item);
  void WriteRecord(Item& item);
  void RemoveRecord(Item& item);
  std::string RecordPath(const Item& item) const;
  void SyncGroup();
  // Opens each of the group's destinations again and syncs it, then the folders it created.
  platform::Status SyncGroupFileByFile();
  bool FreeSpaceAllows(const std::string& folder, std::int64_t bytes);
  void RemoveEmptyCreatedDestination(Item& item);
  bool ClaimDestination(Item& item);

  const JobDescription job_;
  const JobServices services_;
  ProgressBoard& board_;
  StopWake& wake_;
  StatisticsThread statistics_;
  std::unique_ptr<std::byte[]> buffer_;         // kTransferBytes
  std::unique_ptr<std::byte[]> verify_buffer_;  // kTransferBytes
  // Every destination this job has opened, so that no two items write one file.
  std::set<std::pair<std::uint64_t, std::uint64_t>> destinations_;  // device, number
  // The file system of the destination folder when the job's first pair was opened.
  std::optional<platform::VolumeIdentity> destination_volume_;
  // The folder of the last source whose file system was taken, and that file system.
  std::string last_source_folder_;
  std::optional<platform::VolumeIdentity> last_source_volume_;
  // The free space last asked of the destination's volume, less what was planned since; asked
  // again only when a file may not fit into it.
  std::string free_space_folder_;
  std::int64_t free_space_left_ = -1;  // -1: not known
  // Small files whose copies are whole and wait to be made durable together: their items, their
  // bytes, and one of their destinations kept open to name the file system.
  std::vector<int> group_items_;
  std::vector<std::string> group_paths_;  // their destinations, and the folders of those created
  std::set<std::string> group_new_folders_;
  // The destination's file system cannot be synced whole (Windows without an administrator's
  // rights): the files of the group are synced one by one, and later small files by themselves.
  bool whole_sync_unsupported_ = false;
  std::int64_t group_bytes_ = 0;
  std::int64_t group_started_ms_ = 0;
  std::unique_ptr<platform::File> group_anchor_;
  // The job's result as it builds up.
  JobResult end_;
};

}  // namespace tarnbeck::engine
