// The progress statistics: the statistics thread of the current file, and the computations it
// makes, kept pure so that they can be checked from tables.
#pragma once

#include <cstdint>
#include <stop_token>
#include <string>

#include "engine/job_context.h"

namespace tarnbeck::engine {

// The interval between two refreshes of the time, speed and amount labels.
inline constexpr std::int64_t kRefreshIntervalMs = 1000;
// The pause between two passes of the statistics thread (about 25 passes a second).
inline constexpr std::int64_t kPassIntervalMs = 40;

// True when a refresh is due: at least a second has passed since the sample time.
bool RefreshDue(std::int64_t elapsed_ms, std::int64_t sample_time_ms);

// One refresh of the time, speed and amount labels, for the file (single-file jobs) or for the
// job (jobs of several files).
struct RefreshInput {
  std::int64_t elapsed_ms = 0;      // E: since the file's statistics started, or the job started
  std::int64_t bar_position = 0;    // p: the position the bar holds now
  std::int64_t start_bytes = 0;     // bytes present at the start of the run
  std::int64_t bytes_to_copy = 0;   // bytes the run has to copy
  double expected_ms = 0;           // the previous projection
  std::int64_t done = 0;            // bytes in place now
  std::int64_t done_at_sample = 0;  // bytes in place at the previous refresh
  std::int64_t sample_time_ms = 0;  // E at the previous refresh
  std::int64_t total = 0;           // bytes of the whole run
};

struct RefreshOutput {
  std::string elapsed;        // V_El_Time
  std::string expected;       // V_Es_Time
  std::string current_speed;  // V_CurrentSpeed
  std::string average_speed;  // V_AverSpeed
  std::string total;          // V_TotalSize
  std::string copied;         // V_IsCopied
  double expected_ms = 0;     // the new projection (the previous one when nothing was copied yet)
  std::int64_t sample_time_ms = 0;
  std::int64_t done_at_sample = 0;
};

// The expected time is the projected duration of the whole run, E x bytes_to_copy / (p - start);
// it keeps its previous value until the run has copied a byte. The current speed is the rate
// since the previous refresh, the average speed the rate since the start counting only bytes
// this run copied. A negative rate is shown as 0; a projection is shown within 0 .. 65,535 hours.
RefreshOutput Refresh(const RefreshInput& in, char decimal_separator);

// The body of a file's statistics thread: a pass about every kPassIntervalMs until stopped, or
// until the job has finished and its copying has ended. A pass sets both bars and percentages,
// and refreshes the time, speed and amount labels once RefreshDue. Writes only the window model,
// which never blocks, so stopping and joining it is always quick.
void RunStatistics(std::stop_token stop, JobContext& ctx);

// Starts the current file's statistics thread. Worker.
void StartStatisticsThread(JobContext& ctx);
// Stops the current file's statistics thread and waits for it; nothing when there is none.
void StopStatisticsThread(JobContext& ctx);

}  // namespace tarnbeck::engine
