// Where a job's progress is kept while it runs: the byte counters that the worker writes and the
// statistics read, and the figures that the statistics publish. Inside the engine only.
//
// The counters are atomics with one writer (the worker); the figures are guarded by a mutex. A
// reader may see a counter of one moment next to one of the next moment; each value is whole.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "engine/progress.h"

namespace tarnbeck::engine {

class ProgressBoard {
 public:
  // Worker. The job begins: counters and figures of the previous job are forgotten (the two
  // projections are kept, as the statistics carry them from job to job).
  void BeginJob(int item_count, std::int64_t start_time_ms);
  void EndJob() { running.store(false); }

  // Statistics thread.
  void Publish(const RefreshFigures& figures);
  ProgressSnapshot Snapshot() const;

  std::atomic<bool> running{false};
  std::atomic<int> item{0};
  std::atomic<int> item_count{0};
  std::atomic<std::int64_t> JobTotalBytes{0};
  std::atomic<std::int64_t> JobPresentBytes{0};
  std::atomic<std::int64_t> JobRemainingBytes{0};
  std::atomic<std::int64_t> JobCopiedBytes{0};
  std::atomic<std::int64_t> FileTotalBytes{0};
  std::atomic<std::int64_t> FilePresentBytes{0};
  std::atomic<std::int64_t> FileRemainingBytes{0};
  std::atomic<std::int64_t> FilePosition{0};
  std::atomic<Waiting> waiting{Waiting::kNo};
  std::atomic<std::int64_t> wait_began_ms{0};
  // Clock readings: when the job began, when the current file began.
  std::atomic<std::int64_t> JobStartTime{0};
  std::atomic<std::int64_t> FileStartTime{0};
  // Changes whenever a file begins or its pair has been opened: the file's sample starts again.
  std::atomic<std::uint64_t> file_generation{0};
  // The latest projected durations; written by the statistics only, never reset.
  std::atomic<double> FileExpectedTime{0};
  std::atomic<double> JobExpectedTime{0};

 private:
  mutable std::mutex mu_;
  std::uint64_t refreshes_ = 0;  // guarded by mu_
  RefreshFigures figures_;       // guarded by mu_
};

}  // namespace tarnbeck::engine
