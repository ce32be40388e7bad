/*
 * Computes the once-a-second time and speed figures and runs the statistics thread. While resumed,
 * each pass reads the worker's counters from the progress board, restarts the file sample when the
 * file generation changes, refreshes the file's or the job's figures, publishes them, and sends a
 * snapshot to the observer.
 */
#include "engine/statistics.h"

#include <algorithm>

namespace tarnbeck::engine {

bool RefreshDue(std::int64_t elapsed_ms, std::int64_t sample_time_ms) {
  // E.g. elapsed 2500 with sample 1400 differ by 1100, so a refresh is due; at 2399 it is not.
  return elapsed_ms - sample_time_ms >= kRefreshIntervalMs;
}

RefreshFigures ComputeRefresh(const RefreshInput& in) {
  RefreshFigures out;
  const auto elapsed = static_cast<double>(in.elapsed_ms);
  out.elapsed_ms = in.elapsed_ms;
  const std::int64_t copied_this_run = in.bar_position - in.start_bytes;
  out.expected_ms = in.expected_ms;
  // E.g. 2000 ms elapsed, 250,000 bytes copied and 1,000,000 to copy give 8000 ms.
  if (copied_this_run > 0) {
    out.expected_ms =
        elapsed * static_cast<double>(in.bytes_to_copy) / static_cast<double>(copied_this_run);
  }
  const auto since_sample_ms = static_cast<double>(in.elapsed_ms - in.sample_time_ms);
  // E.g. 512,000 bytes over 1000 ms give 500.
  out.current_speed =
      static_cast<double>(in.done - in.done_at_sample) / 1024 * 1000 / since_sample_ms;
  // It uses done, not the clamped bar position, over the elapsed seconds.
  out.average_speed = static_cast<double>(in.done - in.start_bytes) / 1024 / (elapsed / 1000);
  out.total = in.total;
  out.done = in.done;
  out.sample_time_ms = in.elapsed_ms;
  out.done_at_sample = in.done;
  return out;
}

void ProgressBoard::BeginJob(int count, std::int64_t start_time_ms) {
  item = 0;
  item_count = count;
  JobTotalBytes = 0;
  JobPresentBytes = 0;
  JobRemainingBytes = 0;
  JobCopiedBytes = 0;
  FileTotalBytes = 0;
  FilePresentBytes = 0;
  FileRemainingBytes = 0;
  FilePosition = 0;
  waiting = Waiting::kNo;
  JobStartTime = start_time_ms;
  FileStartTime = start_time_ms;
  {
    std::lock_guard lock(mu_);
    refreshes_ = 0;
    figures_ = RefreshFigures{};
  }
  // Set last, after the counters and figures are cleared.
  running = true;
}

void ProgressBoard::Publish(const RefreshFigures& figures) {
  std::lock_guard lock(mu_);
  figures_ = figures;
  ++refreshes_;
}

ProgressSnapshot ProgressBoard::Snapshot() const {
  ProgressSnapshot s;
  s.running = running;
  s.item = item;
  s.item_count = item_count;
  s.JobTotalBytes = JobTotalBytes;
  s.JobPresentBytes = JobPresentBytes;
  s.JobRemainingBytes = JobRemainingBytes;
  s.JobCopiedBytes = JobCopiedBytes;
  s.FileTotalBytes = FileTotalBytes;
  s.FilePresentBytes = FilePresentBytes;
  s.FileRemainingBytes = FileRemainingBytes;
  s.FilePosition = FilePosition;
  s.waiting = waiting;
  s.wait_began_ms = wait_began_ms;
  std::lock_guard lock(mu_);
  s.refreshes = refreshes_;
  s.figures = figures_;
  return s;
}

void StatisticsThread::Start() {
  // Joins any previous thread before the stop signal and the samples are reset, so Start may be
  // called again.
  Stop();
  stop_requested_.Reset();
  // All ones, so the first pass restarts the file sample unless the board's generation is that
  // value.
  generation_seen_ = ~std::uint64_t{0};
  job_sample_time_ms_ = 0;
  job_bytes_at_sample_ = 0;
  thread_ = std::thread([this] { RunPasses(); });
}

void StatisticsThread::Resume() {
  std::lock_guard lock(pass_mu_);
  active_ = true;
}

void StatisticsThread::Pause() {
  std::lock_guard lock(pass_mu_);
  active_ = false;
}

void StatisticsThread::Stop() {
  if (!thread_.joinable()) return;
  stop_requested_.Set();
  thread_.join();
}

void StatisticsThread::RunPasses() {
  // A pass, then a pause that a stop request cuts short.
  do {
    // The lock is held through the pass, so once Pause returns no pass is under way, and none runs
    // until Resume.
    std::lock_guard lock(pass_mu_);
    if (active_) Pass();
  } while (!stop_requested_.WaitFor(kPassIntervalMs));
}

void StatisticsThread::Refresh(const Run& run) {
  if (!RefreshDue(run.elapsed_ms, run.sample_time_ms)) return;
  // The bar position is done clamped to 0 .. total; e.g. total 100 and done 130 give 100, and a
  // negative total gives the range 0 to 0.
  const RefreshFigures figures = ComputeRefresh({
      .elapsed_ms = run.elapsed_ms,
      // The position a progress bar of that range holds.
      .bar_position = std::clamp<std::int64_t>(run.done, 0, std::max<std::int64_t>(run.total, 0)),
      .start_bytes = run.start_bytes,
      .bytes_to_copy = run.bytes_to_copy,
      .expected_ms = run.expected_ms,
      .done = run.done,
      .done_at_sample = run.done_at_sample,
      .sample_time_ms = run.sample_time_ms,
      .total = run.total,
  });
  run.expected_ms = figures.expected_ms;
  run.sample_time_ms = figures.sample_time_ms;
  run.done_at_sample = figures.done_at_sample;
  board_.Publish(figures);
}

void StatisticsThread::Pass() {
  const std::uint64_t generation = board_.file_generation;
  if (generation != generation_seen_) {
    generation_seen_ = generation;
    // A zero sample time makes the new file's first refresh wait until its elapsed time reaches a
    // second.
    file_sample_time_ms_ = 0;
    file_bytes_at_sample_ = 0;
  }
  const std::int64_t now = clock_.NowMs();
  // A job of one item shows the file's figures; a larger job the job's.
  if (board_.item_count == 1) {
    Refresh(Run{.elapsed_ms = now - board_.FileStartTime,
                .start_bytes = board_.FilePresentBytes,
                .bytes_to_copy = board_.FileRemainingBytes,
                .done = board_.FilePosition,
                .total = board_.FileTotalBytes,
                .expected_ms = board_.FileExpectedTime,
                .sample_time_ms = file_sample_time_ms_,
                .done_at_sample = file_bytes_at_sample_});
  } else {
    Refresh(Run{.elapsed_ms = now - board_.JobStartTime,
                .start_bytes = board_.JobPresentBytes,
                .bytes_to_copy = board_.JobRemainingBytes,
                .done = board_.JobCopiedBytes,
                .total = board_.JobTotalBytes,
                .expected_ms = board_.JobExpectedTime,
                .sample_time_ms = job_sample_time_ms_,
                .done_at_sample = job_bytes_at_sample_});
  }
  // Sent on every active pass, not only on refreshes, so the counters reach the observer about 25
  // times a second.
  observer_.Progress(board_.Snapshot());
}

}  // namespace tarnbeck::engine
