// A copy engine over real files in a fresh folder: the system's file system behind a wrapper that
// injects the faults reality cannot produce on demand, a recorder of everything the job tells its
// front end, and scripted answers to its questions.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/copy_engine.h"
#include "engine/job_events.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "tests/support/gate.h"
#include "tests/support/temp_dir.h"

namespace tarnbeck::testing {

// How long a test waits for something that must happen before it gives up and fails.
inline constexpr std::chrono::seconds kPatience{60};

// The system's file system with switchable faults; all off by default.
class FaultyFileSystem final : public platform::FileSystemWrapper {
 public:
  using FileSystemWrapper::FileSystemWrapper;

  platform::Result<std::unique_ptr<platform::File>> OpenSource(
      const std::string& path) const override;
  platform::Result<std::unique_ptr<platform::File>> OpenDestination(
      const std::string& path) const override;
  platform::Result<std::unique_ptr<platform::File>> CreateDestination(
      const std::string& path) const override;
  platform::BlockCounts CopyBlock(platform::File& source, platform::File& destination,
                                  std::span<std::byte> buffer) const override;
  std::optional<std::int64_t> FreeSpace(const std::string& folder) const override;
  platform::Result<platform::VolumeIdentity> VolumeOf(const std::string& path) const override;
  platform::Status SyncFileSystemOf(platform::File& file) const override;

  // The destinations of a job take no more than this many bytes in all; the block that reaches
  // the limit falls short (disk full).
  std::atomic<std::int64_t> write_limit{-1};
  // Every read of a block fails once this many blocks were moved.
  std::atomic<std::int64_t> failing_read_after_blocks{-1};
  // The block that finds this many blocks moved fails with this kind, on this side, this many
  // times (a lost device: kDeviceGone; a connection whose open files died: kIoError once; a
  // damaged sector: kIoError every time).
  std::atomic<std::int64_t> failing_block{-1};
  std::atomic<platform::ErrorKind> failing_block_kind{platform::ErrorKind::kDeviceGone};
  std::atomic<bool> failing_block_source{false};
  mutable std::atomic<int> failing_block_times{1};
  // The block that finds this many blocks moved writes zeros for the source's bytes: a read cut
  // short by a connection that is being lost, or a device that lost what it had not yet written.
  mutable std::atomic<std::int64_t> zeros_block{-1};
  // While set, the file systems of every file are gone: VolumeOf and OpenSource fail with
  // kDeviceGone, and so do the looks (Info, NextHole) and reads at an offset of destinations open
  // now or later.
  mutable std::atomic<bool> device_gone{false};
  mutable std::atomic<int> volume_looks{0};
  // While set, the folder other_volume_folder (set before the job starts) is on another file
  // system than before: the empty mount point of a pulled stick.
  std::atomic<bool> other_volume{false};
  std::string other_volume_folder;
  // The file systems cannot be synced whole (as on Windows without an administrator's rights).
  std::atomic<bool> no_whole_sync{false};
  // Syncs of destinations, file by file, since the test last set it to 0.
  mutable std::atomic<int> file_syncs{0};
  // Free space that cannot be determined.
  std::atomic<bool> free_space_unknown{false};
  // Free space as reported, instead of the real one.
  std::atomic<std::int64_t> free_space{-1};
  // Called on the worker before each block with the count of blocks moved so far in the job, and
  // before each source is opened. Set them before the job starts.
  std::function<void(std::int64_t)> on_block;
  std::function<void()> on_open_source;
  // Existing files opened from now on count the bytes read from them at an offset (the
  // comparisons; copies are then made through the buffer). Set it before the job starts.
  std::atomic<bool> count_reads{false};
  // Destinations opened from now on keep no records of their own, as on FAT or exFAT.
  std::atomic<bool> no_file_records{false};
  mutable std::atomic<std::int64_t> bytes_read_at{0};
  // With count_reads: device_gone is set once bytes_read_at reaches this (a comparison cut off).
  mutable std::atomic<std::int64_t> gone_after_bytes_read_at{-1};

  // CopyBlock calls and bytes taken under write_limit, since the test last set them to 0.
  mutable std::atomic<std::int64_t> blocks{0};
  mutable std::atomic<std::int64_t> written{0};
};

// Everything jobs told their front end, as a JobRecorder keeps it.
struct JobLog {
  // "JobBegun", "FileBegun 1", "FilePairOpened 1", "FileEnded 1", "FileMessage 1", "JobEnded":
  // the events and messages in the order they came, without Progress.
  std::vector<std::string> sequence;
  std::vector<engine::JobBegin> jobs_begun;
  std::vector<engine::FileBegin> files_begun;
  std::vector<engine::FilePair> pairs;
  std::vector<engine::FileWait> waits;            // FileWaiting
  std::vector<std::pair<int, bool>> waits_ended;  // FileWaitEnded
  // FileEnded; a file that awaited the sync of its group shows what FilesDurable said of it.
  std::vector<engine::FileResult> files;
  std::vector<std::vector<int>> durable_groups;  // FilesDurable
  std::vector<engine::FileResult> messages;      // FileMessage
  std::vector<engine::JobResult> jobs_ended;
  std::vector<std::string> questions;  // CreateMissingFolder
  std::vector<std::pair<std::string, platform::ErrorKind>> folders_not_created;
  std::vector<engine::ProgressSnapshot> progress;
  // Progress that came outside a file (before its FileBegun returned, after its FileEnded
  // began) or named another item than the one under way.
  int progress_outside_files = 0;
  // Items that FilesDurable named before their FileEnded came.
  int durable_before_ended = 0;
  // Events or messages that began while another was still under way.
  int overlapping_events = 0;
  std::set<std::thread::id> event_threads;  // of everything but Progress and the folder questions
  std::set<std::thread::id> progress_threads;
};

// A thread-safe JobObserver and JobPrompts: records what comes, answers as scripted, and wakes a
// waiting test on every call.
class JobRecorder final : public engine::JobObserver, public engine::JobPrompts {
 public:
  void JobBegun(const engine::JobBegin& begin) override;
  void FileBegun(const engine::FileBegin& begin) override;
  void FilePairOpened(const engine::FilePair& pair) override;
  void FileWaiting(const engine::FileWait& wait) override;
  void FileWaitEnded(int item, bool back) override;
  void FileEnded(const engine::FileResult& result) override;
  void FilesDurable(const std::vector<int>& items, bool ok) override;
  void JobEnded(const engine::JobResult& result) override;
  void Progress(const engine::ProgressSnapshot& snapshot) override;

  bool CreateMissingFolder(const std::string& folder) override;
  void FolderNotCreated(const std::string& folder, const platform::Status& why) override;
  void FileMessage(const engine::FileResult& result) override;

  // The answer to the folder question.
  std::atomic<bool> create_folder{true};
  // Called inside FileBegun, FileWaiting, FileEnded and JobEnded, after they were recorded. Set
  // them before the job starts.
  std::function<void(const engine::FileBegin&)> on_file_begun;
  std::function<void(const engine::FileWait&)> on_file_waiting;
  std::function<void(const engine::FileResult&)> on_file_ended;
  std::function<void(const engine::JobResult&)> on_job_ended;

  JobLog Log() const;
  void Clear();
  // Waits until `done` holds for the log (up to `patience`); false when it did not.
  bool WaitUntil(const std::function<bool(const JobLog&)>& done,
                 std::chrono::milliseconds patience = kPatience);

 private:
  // An event or message begins: recorded under the lock by `record`; it ends with Leave.
  void Enter(const std::string& name, const std::function<void()>& record);
  void Leave();

  mutable std::mutex mu_;
  std::condition_variable changed_;
  JobLog log_;            // guarded by mu_
  int under_way_ = 0;     // guarded by mu_: events entered and not yet left
  int current_item_ = 0;  // guarded by mu_: from the return of FileBegun to FileEnded, else 0
};

class EngineTest : public ::testing::Test {
 protected:
  EngineTest();
  // Lets a held worker go, stops a job still running and waits for it.
  ~EngineTest() override;

  // A source file of `size` pseudo-random bytes in the source folder; returns its path.
  std::string MakeSource(const std::string& name, std::int64_t size, std::uint32_t seed = 7);
  // The path of a file of that name in the source folder.
  std::string SourcePath(const std::string& name) const;
  // The destination of a source file name in the destination folder.
  std::string DestPath(const std::string& name) const;
  // A job of these sources (paths) to the destination folder, with verification; a file whose
  // device goes away ends at once (device_wait_ms 0) unless the test sets a wait.
  engine::JobDescription Job(std::vector<std::string> sources, bool verify = true) const;

  // The fixture's services for a job.
  engine::JobServices Services() {
    return {.fs = fs,
            .clock = *clock,
            .prompts = recorder,
            .observer = recorder,
            .record_folder = record_folder};
  }
  // Starts the job with the fixture's services.
  engine::StartResult Start(engine::JobDescription job);
  // Forgets what earlier jobs reported and the file system's counts, starts the job, waits until
  // its thread has ended and checks that its events kept their contract; what it reported.
  JobLog Run(engine::JobDescription job);
  // Waits until the job's thread has ended.
  bool WaitForEnd() const { return engine.Wait(60'000); }
  // Holds the worker before its block `block` at `gate`, closed afresh; the count of blocks
  // starts again.
  void HoldAtBlock(std::int64_t block);

  TempDir dir;
  std::string source_folder;
  std::string dest_folder;
  FaultyFileSystem fs{platform::SystemFileSystem()};
  const platform::Clock* clock = &platform::SystemClock();
  // Where the engine keeps the records of destinations that keep none (empty: none).
  std::string record_folder;
  Gate gate;
  JobRecorder recorder;
  engine::CopyEngine engine;  // last: ended first
};

// The contract of job_events.h over the log of one job: one JobBegun and one JobEnded around the
// files, each file's events in order and numbered from 1, a message exactly for a file that was
// not copied or failed and never after a stop, every event on one worker thread, Progress only
// inside a file and from one other thread, and a JobResult that sums the files up.
void ExpectKeepsTheEventContract(const JobLog& log);

}  // namespace tarnbeck::testing
