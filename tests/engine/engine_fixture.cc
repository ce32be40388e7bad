/*
 * Builds the harness the engine tests run on. FaultyFileSystem forwards to its target file system,
 * except where flags and hooks that the tests set inject a lost device, failing or zeroed blocks,
 * a write limit or missing features. JobRecorder takes each engine event into a JobLog under one
 * mutex and wakes anyone waiting on it. EngineTest makes the source and destination folders and
 * starts or runs jobs with these services. ExpectKeepsTheEventContract then rebuilds, from the
 * files' results, the order of events a job must have sent, and checks the recorded log against it
 * and against the job's counters.
 */
#include "tests/engine/engine_fixture.h"

#include <algorithm>
#include <filesystem>

#include "tests/support/test_files.h"

namespace tarnbeck::testing {

using engine::CopyLoopEnd;
using engine::Outcome;

namespace {

// Counts what is read from a file at an offset, and takes the file systems away once the count
// reaches the file system's gone_after_bytes_read_at.
class CountingFile final : public platform::FileWrapper {
 public:
  CountingFile(std::unique_ptr<platform::File> target, const FaultyFileSystem& fs)
      : FileWrapper(std::move(target)), fs_(fs) {}
  // The count lives in the file system, so it adds up the reads of every wrapped file. The read
  // that reaches the threshold still returns its bytes; only later looks and opens see the device
  // gone. Setting the threshold to -1 makes the loss happen once.
  platform::Result<std::int64_t> ReadAt(std::int64_t offset, std::span<std::byte> buffer) override {
    auto read = FileWrapper::ReadAt(offset, buffer);
    if (read.ok()) fs_.bytes_read_at += read.value();
    const std::int64_t gone_after = fs_.gone_after_bytes_read_at;
    if (gone_after >= 0 && fs_.bytes_read_at >= gone_after) {
      fs_.gone_after_bytes_read_at = -1;
      fs_.device_gone = true;
    }
    return read;
  }

 private:
  // Writes go through a const reference, so the fields changed here must be mutable in
  // FaultyFileSystem.
  const FaultyFileSystem& fs_;
};

// A file on a file system that keeps no records with its files.
class FileWithoutRecords final : public platform::FileWrapper {
 public:
  using FileWrapper::FileWrapper;
  // Each record call fails with kUnsupported, as on a file system that cannot keep records.
  platform::Result<std::optional<std::string>> ReadRecord() override { return Unsupported(); }
  platform::Status WriteRecord(std::string_view) override { return Unsupported(); }
  platform::Status RemoveRecord() override { return Unsupported(); }

 private:
  static platform::Status Unsupported() {
    return platform::Status::Error(platform::ErrorKind::kUnsupported, "no records here");
  }
};

platform::Status Gone() {
  return platform::Status::Error(platform::ErrorKind::kDeviceGone, "the device is gone");
}

// A file whose looks fail while its file system is gone, and whose syncs are counted.
class FileOfLostDevice final : public platform::FileWrapper {
 public:
  // Holds references to the file system's flag and counter. The file system must therefore outlive
  // the file, and a later change of device_gone reaches files that are already open.
  FileOfLostDevice(std::unique_ptr<platform::File> target, const std::atomic<bool>& gone,
                   std::atomic<int>& syncs)
      : FileWrapper(std::move(target)), gone_(gone), syncs_(syncs) {}
  platform::Status Sync() override {
    ++syncs_;
    return FileWrapper::Sync();
  }
  platform::Result<platform::FileInfo> Info() override {
    // Only looks, hole searches and reads fail while gone. Writes and Sync pass through to the
    // wrapped file.
    if (gone_) return Gone();
    return FileWrapper::Info();
  }
  platform::Result<std::int64_t> NextHole(std::int64_t offset) override {
    if (gone_) return Gone();
    return FileWrapper::NextHole(offset);
  }
  platform::Result<std::int64_t> ReadAt(std::int64_t offset, std::span<std::byte> buffer) override {
    if (gone_) return Gone();
    return FileWrapper::ReadAt(offset, buffer);
  }

 private:
  const std::atomic<bool>& gone_;
  std::atomic<int>& syncs_;
};

}  // namespace

platform::Result<std::unique_ptr<platform::File>> FaultyFileSystem::CreateDestination(
    const std::string& path) const {
  // The records layer goes on first and the lost-device layer outermost, so the device check runs
  // before anything inside it.
  auto file = target().CreateDestination(path);
  if (!file.ok()) return file;
  std::unique_ptr<platform::File> opened = std::move(file).value();
  if (no_file_records) opened = std::make_unique<FileWithoutRecords>(std::move(opened));
  return std::unique_ptr<platform::File>(
      std::make_unique<FileOfLostDevice>(std::move(opened), device_gone, file_syncs));
}

platform::Status FaultyFileSystem::SyncFileSystemOf(platform::File& file) const {
  if (no_whole_sync) {
    return platform::Status::Error(platform::ErrorKind::kUnsupported, "no sync of it all here");
  }
  return target().SyncFileSystemOf(file);
}

platform::Result<platform::VolumeIdentity> FaultyFileSystem::VolumeOf(
    const std::string& path) const {
  // Every look is counted, a failing one too, so a test can see a wait looking again.
  ++volume_looks;
  if (device_gone) return Gone();
  auto volume = target().VolumeOf(path);
  // Only the watched folder moves to another volume, by adding one to its type and id. This is how
  // a pulled stick leaves its mount point on the disk above.
  if (!other_volume || path != other_volume_folder || !volume.ok()) return volume;
  return platform::VolumeIdentity{.type = volume.value().type + 1, .id = volume.value().id + 1};
}

platform::Result<std::unique_ptr<platform::File>> FaultyFileSystem::OpenSource(
    const std::string& path) const {
  // The hook runs before the device check, so it can take the device away for this very open.
  if (on_open_source) on_open_source();
  if (device_gone) return Gone();
  auto file = target().OpenSource(path);
  if (!count_reads || !file.ok()) return file;
  return std::unique_ptr<platform::File>(
      std::make_unique<CountingFile>(std::move(file).value(), *this));
}

platform::Result<std::unique_ptr<platform::File>> FaultyFileSystem::OpenDestination(
    const std::string& path) const {
  auto file = target().OpenDestination(path);
  if (!file.ok()) return file;
  std::unique_ptr<platform::File> opened = std::move(file).value();
  if (no_file_records) opened = std::make_unique<FileWithoutRecords>(std::move(opened));
  // The counting layer sits inside the lost-device layer, so a read refused because the device is
  // gone is never counted.
  if (count_reads) opened = std::make_unique<CountingFile>(std::move(opened), *this);
  return std::unique_ptr<platform::File>(
      std::make_unique<FileOfLostDevice>(std::move(opened), device_gone, file_syncs));
}

platform::BlockCounts FaultyFileSystem::CopyBlock(platform::File& source,
                                                  platform::File& destination,
                                                  std::span<std::byte> buffer) const {
  // The hook sees the index of this block before any counting. The checks then run in order: a
  // failing block, a zeroed block, reads failing from some block on, and the write limit.
  if (on_block) on_block(blocks);
  const platform::BlockCounts read_failed{
      .read = 0,
      .written = 0,
      .failure = platform::BlockFailure{.source = true, .kind = platform::ErrorKind::kIoError}};
  // blocks is not advanced here, so the same index fails on each retry until failing_block_times
  // runs out. With 100 the block keeps failing after every reopen, as a damaged sector does.
  if (failing_block >= 0 && blocks == failing_block && failing_block_times > 0) {
    --failing_block_times;
    return platform::BlockCounts{.read = 0,
                                 .written = 0,
                                 .failure = platform::BlockFailure{.source = failing_block_source,
                                                                   .kind = failing_block_kind}};
  }
  // The block fails only once. It reads the real bytes, so the source moves on, but writes the
  // same number of zeros in their place.
  if (zeros_block >= 0 && blocks == zeros_block) {
    zeros_block = -1;
    ++blocks;
    auto read = source.Read(buffer);
    if (!read.ok()) return read_failed;
    const auto zeros = buffer.first(static_cast<std::size_t>(read.value()));
    std::fill(zeros.begin(), zeros.end(), std::byte{0});
    auto wrote = destination.Write(zeros);
    const std::int64_t took = wrote.ok() ? wrote.value() : 0;
    return platform::BlockCounts{.read = read.value(), .written = took, .failure = {}};
  }
  const std::int64_t failing_after = failing_read_after_blocks;
  // blocks is not advanced either, so every later call fails too.
  if (failing_after >= 0 && blocks >= failing_after) return read_failed;
  ++blocks;
  const std::int64_t limit = write_limit;
  if (limit < 0) return target().CopyBlock(source, destination, buffer);

  // Read the block, then let the destination take only what is left under the limit.
  auto read = source.Read(buffer);
  if (!read.ok()) return read_failed;
  // For example, with a limit of 10 MiB, 9.5 MiB written and 1 MiB read, room and take are 0.5
  // MiB. took is then less than read, so the block reports kDiskFull on the destination.
  const std::int64_t room = std::max<std::int64_t>(0, limit - written);
  const std::int64_t take = std::min(read.value(), room);
  std::int64_t took = 0;
  if (take > 0) {
    auto wrote = destination.Write(buffer.first(static_cast<std::size_t>(take)));
    took = wrote.ok() ? wrote.value() : 0;
  }
  // The count runs across all the blocks of a job; Run sets it back to zero.
  written += took;
  platform::BlockCounts counts{.read = read.value(), .written = took, .failure = {}};
  if (took < read.value()) {
    counts.failure =
        platform::BlockFailure{.source = false, .kind = platform::ErrorKind::kDiskFull};
  }
  return counts;
}

std::optional<std::int64_t> FaultyFileSystem::FreeSpace(const std::string& folder) const {
  // An unknown free space wins over a set one; a negative free_space leaves the answer to the
  // target.
  if (free_space_unknown) return std::nullopt;
  if (free_space >= 0) return free_space.load();
  return target().FreeSpace(folder);
}

void JobRecorder::Enter(const std::string& name, const std::function<void()>& record) {
  {
    std::lock_guard lock(mu_);
    // under_way_ counts calls that are still inside the recorder, so an event that arrives during
    // another, from a hook or another thread, shows as an overlap. The record runs under the lock,
    // and waiters are woken after it is released.
    if (under_way_ > 0) ++log_.overlapping_events;
    ++under_way_;
    log_.sequence.push_back(name);
    log_.event_threads.insert(std::this_thread::get_id());
    record();
  }
  changed_.notify_all();
}

void JobRecorder::Leave() {
  {
    std::lock_guard lock(mu_);
    --under_way_;
  }
  changed_.notify_all();
}

void JobRecorder::JobBegun(const engine::JobBegin& begin) {
  Enter("JobBegun", [&] { log_.jobs_begun.push_back(begin); });
  Leave();
}

void JobRecorder::FileBegun(const engine::FileBegin& begin) {
  Enter("FileBegun " + std::to_string(begin.item), [&] { log_.files_begun.push_back(begin); });
  // The hook runs while the event is still under way, and before current_item_ is set. Progress
  // for this item that arrives during the hook therefore counts as outside any file.
  if (on_file_begun) on_file_begun(begin);
  {
    // The file is under way once the front end has taken in its beginning.
    std::lock_guard lock(mu_);
    current_item_ = begin.item;
  }
  Leave();
}

void JobRecorder::FilePairOpened(const engine::FilePair& pair) {
  Enter("FilePairOpened " + std::to_string(pair.item), [&] { log_.pairs.push_back(pair); });
  Leave();
}

void JobRecorder::FileWaiting(const engine::FileWait& wait) {
  Enter("FileWaiting " + std::to_string(wait.item), [&] { log_.waits.push_back(wait); });
  if (on_file_waiting) on_file_waiting(wait);
  Leave();
}

void JobRecorder::FileWaitEnded(int item, bool back) {
  Enter("FileWaitEnded " + std::to_string(item),
        [&] { log_.waits_ended.emplace_back(item, back); });
  Leave();
}

void JobRecorder::FileEnded(const engine::FileResult& result) {
  Enter("FileEnded " + std::to_string(result.item), [&] {
    log_.files.push_back(result);
    // Cleared with the record under the lock, so any Progress after a file's end counts as outside
    // files until the next FileBegun.
    current_item_ = 0;
  });
  if (on_file_ended) on_file_ended(result);
  Leave();
}

void JobRecorder::FilesDurable(const std::vector<int>& items, bool ok) {
  Enter("FilesDurable", [&] {
    log_.durable_groups.push_back(items);
    for (const int item : items) {
      // An item that is made durable before its FileEnded was recorded is counted as a fault.
      if (std::none_of(log_.files.begin(), log_.files.end(),
                       [item](const engine::FileResult& f) { return f.item == item; })) {
        ++log_.durable_before_ended;
      }
    }
    for (engine::FileResult& file : log_.files) {
      if (!file.awaiting_group_sync ||
          std::find(items.begin(), items.end(), file.item) == items.end()) {
        continue;
      }
      // Only files that were still waiting for their group's sync take the sync's result as their
      // completeness.
      file.awaiting_group_sync = false;
      file.complete = ok;
    }
  });
  Leave();
}

void JobRecorder::JobEnded(const engine::JobResult& result) {
  Enter("JobEnded", [&] { log_.jobs_ended.push_back(result); });
  if (on_job_ended) on_job_ended(result);
  Leave();
}

void JobRecorder::Progress(const engine::ProgressSnapshot& snapshot) {
  {
    std::lock_guard lock(mu_);
    // Progress is only expected between a file's recorded beginning and its end, and only for that
    // file's item.
    if (current_item_ == 0 || snapshot.item != current_item_) ++log_.progress_outside_files;
    log_.progress.push_back(snapshot);
    log_.progress_threads.insert(std::this_thread::get_id());
  }
  changed_.notify_all();
}

bool JobRecorder::CreateMissingFolder(const std::string& folder) {
  {
    std::lock_guard lock(mu_);
    log_.questions.push_back(folder);
  }
  changed_.notify_all();
  return create_folder;
}

void JobRecorder::FolderNotCreated(const std::string& folder, const platform::Status& why) {
  {
    std::lock_guard lock(mu_);
    log_.folders_not_created.emplace_back(folder, why.kind());
  }
  changed_.notify_all();
}

void JobRecorder::FileMessage(const engine::FileResult& result) {
  Enter("FileMessage " + std::to_string(result.item), [&] { log_.messages.push_back(result); });
  Leave();
}

JobLog JobRecorder::Log() const {
  std::lock_guard lock(mu_);
  // Returns a copy taken under the lock, so the caller may read it while events go on arriving.
  return log_;
}

void JobRecorder::Clear() {
  std::lock_guard lock(mu_);
  log_ = JobLog{};
}

bool JobRecorder::WaitUntil(const std::function<bool(const JobLog&)>& done,
                            std::chrono::milliseconds patience) {
  std::unique_lock lock(mu_);
  // The predicate is checked again on every notify. The result is false once patience runs out
  // without it holding.
  return changed_.wait_for(lock, patience, [&] { return done(log_); });
}

EngineTest::EngineTest() : source_folder(dir.Path("from")), dest_folder(dir.Path("to")) {
  std::filesystem::create_directory(source_folder);
  std::filesystem::create_directory(dest_folder);
#ifdef _WIN32
  // Files on Windows keep no records of their own: the program keeps them in its state folder.
  record_folder = dir.Path("records");
  std::filesystem::create_directory(record_folder);
#endif
}

EngineTest::~EngineTest() {
  // The gate is released first, so a job held at a block can go on and see the stop. The test then
  // fails if a job is still running.
  gate.Release();
  engine.RequestStop();
  EXPECT_TRUE(WaitForEnd()) << "a job did not end";
}

std::string EngineTest::MakeSource(const std::string& name, std::int64_t size, std::uint32_t seed) {
  const std::string path = SourcePath(name);
  WriteRandomFile(path, size, seed);
  return path;
}

std::string EngineTest::SourcePath(const std::string& name) const {
  return source_folder + platform::kPathSeparator + name;
}

std::string EngineTest::DestPath(const std::string& name) const {
  return dest_folder + platform::kPathSeparator + name;
}

engine::JobDescription EngineTest::Job(std::vector<std::string> sources, bool verify) const {
  return engine::JobDescription{.sources = std::move(sources),
                                .destination_folder = dest_folder,
                                .verify = verify,
                                .device_wait_ms = 0};
}

engine::StartResult EngineTest::Start(engine::JobDescription job) {
  return engine.Start(std::move(job), Services());
}

JobLog EngineTest::Run(engine::JobDescription job) {
  // Clearing the log and the block and byte counters makes the injections by block index, and the
  // write limit, count from this job's first block.
  recorder.Clear();
  fs.blocks = 0;
  fs.written = 0;
  const engine::StartResult started = Start(std::move(job));
  EXPECT_EQ(started, engine::StartResult::kStarted);
  // A job that did not start has no events, so the contract is not checked.
  if (started != engine::StartResult::kStarted) return recorder.Log();
  EXPECT_TRUE(WaitForEnd()) << "the job did not end";
  const JobLog log = recorder.Log();
  ExpectKeepsTheEventContract(log);
  return log;
}

void EngineTest::HoldAtBlock(std::int64_t block) {
  // Replaces any earlier on_block hook, and counts blocks from zero again so the index refers to
  // the next job.
  gate.Reset();
  fs.blocks = 0;
  fs.on_block = [this, block](std::int64_t n) {
    if (n == block) gate.Arrive();
  };
}

void ExpectKeepsTheEventContract(const JobLog& log) {
  ASSERT_EQ(log.jobs_begun.size(), 1u);
  ASSERT_EQ(log.jobs_ended.size(), 1u);
  const engine::JobResult& end = log.jobs_ended.front();

  // The sequence each file's records call for. The last file of a stopped job has no message,
  // unless it was shown before the stop came.
  std::vector<std::string> actual = log.sequence;
  std::vector<std::string> expected{"JobBegun"};
  std::size_t pairs = 0;
  std::size_t waits = 0;
  int complete = 0;
  for (std::size_t i = 0; i < log.files.size(); ++i) {
    const engine::FileResult& file = log.files[i];
    const std::string n = std::to_string(i + 1);
    EXPECT_EQ(file.item, static_cast<int>(i + 1));
    expected.push_back("FileBegun " + n);
    // A pair opened before its first wait has one opening more than its waits that ended with
    // the files back (a destination whose device was gone before it was opened waits first).
    const auto count = [&file](const auto& list, auto&& counts) {
      return std::count_if(list.begin(), list.end(),
                           [&](const auto& entry) { return counts(entry, file.item); });
    };
    const auto item_pairs =
        count(log.pairs, [](const engine::FilePair& p, int item) { return p.item == item; });
    const auto item_returns =
        count(log.waits_ended, [](const auto& w, int item) { return w.first == item && w.second; });
    // An opening is expected before the first wait only when there are more openings than returns.
    // A pair opened, lost and back has two openings and one return. A destination gone before it
    // was opened and then back has one of each, so its only opening follows the wait.
    if (item_pairs > item_returns && pairs < log.pairs.size() &&
        log.pairs[pairs].item == file.item) {
      expected.push_back("FilePairOpened " + n);
      ++pairs;
    }
    // Each wait for a lost file; one whose files came back opens the pair again.
    for (; waits < log.waits_ended.size() && log.waits_ended[waits].first == file.item; ++waits) {
      expected.push_back("FileWaiting " + n);
      expected.push_back("FileWaitEnded " + n);
      if (log.waits_ended[waits].second && pairs < log.pairs.size() &&
          log.pairs[pairs].item == file.item) {
        expected.push_back("FilePairOpened " + n);
        ++pairs;
      }
    }
    expected.push_back("FileEnded " + n);
    // A file that was not copied, or whose copy loop ended in a failure or a changed destination,
    // is owed a message.
    const bool failed = file.outcome != Outcome::OutcomeCopy ||
                        file.loop_end == CopyLoopEnd::kDestinationFailed ||
                        file.loop_end == CopyLoopEnd::kSourceFailed ||
                        file.loop_end == CopyLoopEnd::kDestinationChanged;
    const bool last_of_stopped = !end.finished && i + 1 == log.files.size();
    // A stopped job may still show its last file's message, right before JobEnded. It is taken out
    // here, after checking that the file did fail.
    if (last_of_stopped && actual.size() >= 2 && actual[actual.size() - 2] == "FileMessage " + n) {
      EXPECT_TRUE(failed) << "a message for file " << n << " that was copied";
      actual.erase(actual.end() - 2);
    }
    if (failed && !last_of_stopped) expected.push_back("FileMessage " + n);
    if (file.complete) ++complete;
    if (i < log.files_begun.size()) {
      EXPECT_EQ(log.files_begun[i].source, file.source);
      EXPECT_EQ(log.files_begun[i].destination, file.destination);
    }
  }
  expected.push_back("JobEnded");
  // The syncs of groups of small files come between the files' events, always before JobEnded.
  std::erase(actual, std::string("FilesDurable"));
  EXPECT_EQ(actual, expected);
  for (const engine::FileResult& file : log.files) {
    EXPECT_FALSE(file.awaiting_group_sync) << "file " << file.item << " was never made durable";
  }

  EXPECT_EQ(end.items_ended, static_cast<int>(log.files.size()));
  EXPECT_EQ(end.items_complete, complete);
  if (end.finished) {
    EXPECT_EQ(end.items_ended, log.jobs_begun.front().item_count);
  }
  ASSERT_EQ(end.last_file.has_value(), !log.files.empty());
  if (end.last_file) {
    EXPECT_EQ(end.last_file->item, log.files.back().item);
    EXPECT_EQ(end.last_file->complete, log.files.back().complete);
  }

  EXPECT_EQ(log.overlapping_events, 0);
  EXPECT_EQ(log.durable_before_ended, 0) << "a file was made durable before its end was told";
  EXPECT_EQ(log.progress_outside_files, 0);
  // All events must come from one thread that is not the test's. Progress may come from at most
  // one other thread.
  EXPECT_EQ(log.event_threads.size(), 1u) << "the events came from more than one thread";
  EXPECT_FALSE(log.event_threads.contains(std::this_thread::get_id()));
  EXPECT_LE(log.progress_threads.size(), 1u) << "more than one statistics thread";
  for (const std::thread::id id : log.progress_threads) {
    EXPECT_FALSE(log.event_threads.contains(id)) << "Progress came from the worker";
  }
}

}  // namespace tarnbeck::testing
