#include "engine/statistics.h"

#include <algorithm>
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
  std::int64_t bytes_at_sample = 0;
};

void ShowRefresh(model::MainForm& form, const RefreshOutput& out) {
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

  const std::int64_t now = ctx.clock.NowMs();
  const std::int64_t file_elapsed = now - sample.start_time_ms;
  const std::int64_t job_elapsed = now - job.JobStartTime;

  if (job.SourceCount() == 1) {
    if (!RefreshDue(file_elapsed, job.LastSampleTime)) return;
    const RefreshOutput out = Refresh(
        RefreshInput{
            .elapsed_ms = file_elapsed,
            .bar_position = form.PB_File.Position(),
            .start_bytes = job.FilePresentBytes,
            .bytes_to_copy = job.FileRemainingBytes,
            .expected_ms = job.FileExpectedTime,
            .done = job.FilePosition,
            .done_at_sample = sample.bytes_at_sample,
            .sample_time_ms = job.LastSampleTime,
            .total = file_total,
        },
        ctx.decimal_separator);
    job.FileExpectedTime = out.expected_ms;
    job.LastSampleTime = out.sample_time_ms;
    sample.bytes_at_sample = out.done_at_sample;
    ShowRefresh(form, out);
  } else {
    if (!RefreshDue(job_elapsed, job.JobLastSampleTime)) return;
    const RefreshOutput out = Refresh(
        RefreshInput{
            .elapsed_ms = job_elapsed,
            .bar_position = form.PB_Job.Position(),
            .start_bytes = job.JobPresentBytes,
            .bytes_to_copy = job.JobRemainingBytes,
            .expected_ms = job.JobExpectedTime,
            .done = job.JobCopiedBytes,
            .done_at_sample = job.JobBytesAtSample,
            .sample_time_ms = job.JobLastSampleTime,
            .total = job_total,
        },
        ctx.decimal_separator);
    job.JobExpectedTime = out.expected_ms;
    job.JobLastSampleTime = out.sample_time_ms;
    job.JobBytesAtSample = out.done_at_sample;
    ShowRefresh(form, out);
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
  out.current_speed = NonNegativeSpeedText(static_cast<double>(in.done - in.done_at_sample) /
                                           1024 * 1000 / since_sample_ms);
  out.average_speed = NonNegativeSpeedText(static_cast<double>(in.done - in.start_bytes) / 1024 /
                                           (elapsed / 1000));

  out.sample_time_ms = in.elapsed_ms;
  out.done_at_sample = in.done;
  out.total = FormatByteCount(static_cast<double>(in.total), decimal_separator);
  out.copied = FormatByteCount(static_cast<double>(in.done), decimal_separator);
  return out;
}

void RunStatistics(std::stop_token stop, JobContext& ctx) {
  FileSample sample{.start_time_ms = ctx.clock.NowMs(), .bytes_at_sample = 0};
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
  ctx.job.StatisticsThread = std::jthread([&ctx](std::stop_token stop) { RunStatistics(stop, ctx); });
}

void StopStatisticsThread(JobContext& ctx) {
  std::jthread& thread = ctx.job.StatisticsThread;
  if (!thread.joinable()) return;
  thread.request_stop();
  thread.join();
}

}  // namespace tarnbeck::engine
