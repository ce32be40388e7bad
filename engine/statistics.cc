#include "engine/statistics.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "engine/display_format.h"

namespace tarnbeck::engine {
namespace {

// The longest duration the display fields can hold: 65,535 hours and a moment less.
constexpr double kLongestShownMs = 65535.0 * 3'600'000 - 1;

std::string DurationText(double ms) {
  return FormatDuration(SplitDuration(std::clamp(ms, 0.0, kLongestShownMs)));
}

std::string NonNegativeSpeedText(double kilobytes_per_second) {
  return SpeedText(std::max(0.0, kilobytes_per_second));
}

// What a statistics thread keeps for its own file.
struct FileSample {
  std::int64_t start_time_ms = 0;
  std::atomic<std::int64_t> bytes_at_sample{0};
};

// The values one refresh reads and updates: those of the file, or those of the job.
struct RunValues {
  std::int64_t elapsed_ms;
  const model::ProgressBar& bar;
  const std::atomic<std::int64_t>& start_bytes;
  const std::atomic<std::int64_t>& bytes_to_copy;
  std::atomic<double>& expected_ms;
  const std::atomic<std::int64_t>& done;
  std::atomic<std::int64_t>& done_at_sample;
  std::atomic<std::int64_t>& sample_time_ms;
  std::int64_t total;
};

void RefreshRun(JobContext& ctx, const RunValues& run) {
  if (!RefreshDue(run.elapsed_ms, run.sample_time_ms)) return;
  const RefreshOutput out = Refresh(
      RefreshInput{
          .elapsed_ms = run.elapsed_ms,
          .bar_position = run.bar.Position(),
          .start_bytes = run.start_bytes,
          .bytes_to_copy = run.bytes_to_copy,
          .expected_ms = run.expected_ms,
          .done = run.done,
          .done_at_sample = run.done_at_sample,
          .sample_time_ms = run.sample_time_ms,
          .total = run.total,
      },
      ctx.decimal_separator);
  run.expected_ms = out.expected_ms;
  run.sample_time_ms = out.sample_time_ms;
  run.done_at_sample = out.done_at_sample;

  model::MainForm& form = ctx.form;
  form.V_El_Time.SetText(out.elapsed);
  form.V_Es_Time.SetText(out.expected);
  form.V_CurrentSpeed.SetText(out.current_speed);
  form.V_AverSpeed.SetText(out.average_speed);
  form.V_TotalSize.SetText(out.total);
  form.V_IsCopied.SetText(out.copied);
}

void Pass(JobContext& ctx, FileSample& sample) {
  JobState& job = ctx.job;
  model::MainForm& form = ctx.form;
  const std::int64_t file_position = job.FilePosition.load(std::memory_order_relaxed);
  const std::int64_t job_copied = job.JobCopiedBytes.load(std::memory_order_relaxed);
  const std::int64_t file_total = job.FileTotalBytes;
  const std::int64_t job_total = job.JobTotalBytes;
  form.PB_File.SetPosition(file_position);
  form.PB_Job.SetPosition(job_copied);
  form.V_FilePercent.SetText(
      PercentText(static_cast<double>(file_position), static_cast<double>(file_total)));
  form.V_JobPercent.SetText(
      PercentText(static_cast<double>(job_copied), static_cast<double>(job_total)));

  // A single-file job shows the file's times, speeds and amounts; a larger job the job's.
  const std::int64_t now = ctx.clock.NowMs();
  if (job.SourceCount() == 1) {
    RefreshRun(ctx, RunValues{now - sample.start_time_ms, form.PB_File, job.FilePresentBytes,
                              job.FileRemainingBytes, job.FileExpectedTime, job.FilePosition,
                              sample.bytes_at_sample, job.LastSampleTime, file_total});
  } else {
    RefreshRun(ctx, RunValues{now - job.JobStartTime, form.PB_Job, job.JobPresentBytes,
                              job.JobRemainingBytes, job.JobExpectedTime, job.JobCopiedBytes,
                              job.JobBytesAtSample, job.JobLastSampleTime, job_total});
  }
}

}  // namespace

bool RefreshDue(std::int64_t elapsed_ms, std::int64_t sample_time_ms) {
  return elapsed_ms - sample_time_ms >= kRefreshIntervalMs;
}

RefreshOutput Refresh(const RefreshInput& in, char decimal_separator) {
  RefreshOutput out;
  const auto elapsed = static_cast<double>(in.elapsed_ms);
  out.elapsed = DurationText(elapsed);

  const std::int64_t copied_this_run = in.bar_position - in.start_bytes;
  out.expected_ms = in.expected_ms;
  if (copied_this_run > 0) {
    out.expected_ms =
        elapsed * static_cast<double>(in.bytes_to_copy) / static_cast<double>(copied_this_run);
  }
  out.expected = DurationText(out.expected_ms);

  const auto since_sample_ms = static_cast<double>(in.elapsed_ms - in.sample_time_ms);
  out.current_speed = NonNegativeSpeedText(static_cast<double>(in.done - in.done_at_sample) / 1024 *
                                           1000 / since_sample_ms);
  out.average_speed =
      NonNegativeSpeedText(static_cast<double>(in.done - in.start_bytes) / 1024 / (elapsed / 1000));

  out.sample_time_ms = in.elapsed_ms;
  out.done_at_sample = in.done;
  out.total = FormatByteCount(static_cast<double>(in.total), decimal_separator);
  out.copied = FormatByteCount(static_cast<double>(in.done), decimal_separator);
  return out;
}

void RunStatistics(std::stop_token stop, JobContext& ctx) {
  FileSample sample;
  sample.start_time_ms = ctx.clock.NowMs();
  std::mutex mu;
  std::condition_variable_any paced;
  std::unique_lock lock(mu);
  for (;;) {
    Pass(ctx, sample);
    if (!ctx.job.CopyRunning && ctx.job.JobFinished) return;
    // Sleeps between passes, and wakes at once when asked to stop.
    if (paced.wait_for(lock, stop, std::chrono::milliseconds(kPassIntervalMs),
                       [] { return false; })) {
      return;
    }
    if (stop.stop_requested()) return;
  }
}

void StartStatisticsThread(JobContext& ctx) {
  StopStatisticsThread(ctx);
  ctx.job.StatisticsThread =
      std::jthread([&ctx](std::stop_token stop) { RunStatistics(stop, ctx); });
}

void StopStatisticsThread(JobContext& ctx) {
  std::jthread& thread = ctx.job.StatisticsThread;
  if (!thread.joinable()) return;
  thread.request_stop();
  thread.join();
}

}  // namespace tarnbeck::engine
