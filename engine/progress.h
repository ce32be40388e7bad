// The progress of a job, as any thread may read it, and the computation of the once-a-second
// figures (elapsed and expected time, current and average speed), kept pure so that it can be
// checked from tables. Formatting the figures for the user is display_format.h's.
#pragma once

#include <cstdint>

namespace tarnbeck::engine {

// The interval between two refreshes of the time, speed and amount figures.
inline constexpr std::int64_t kRefreshIntervalMs = 1000;
// The pause between two passes of the statistics (about 25 passes a second).
inline constexpr std::int64_t kPassIntervalMs = 40;

// True when a refresh is due: at least a second has passed since the sample time.
bool RefreshDue(std::int64_t elapsed_ms, std::int64_t sample_time_ms);

// One refresh of the figures, for the file (single-file jobs) or for the job (jobs of several
// files).
struct RefreshInput {
  std::int64_t elapsed_ms = 0;      // E: since the file began, or the job began
  std::int64_t bar_position = 0;    // p: done, held within 0 .. total as a progress bar holds it
  std::int64_t start_bytes = 0;     // bytes present at the start of the run
  std::int64_t bytes_to_copy = 0;   // bytes the run has to copy
  double expected_ms = 0;           // the previous projection
  std::int64_t done = 0;            // bytes in place now
  std::int64_t done_at_sample = 0;  // bytes in place at the previous refresh
  std::int64_t sample_time_ms = 0;  // E at the previous refresh
  std::int64_t total = 0;           // bytes of the whole run
};

struct RefreshFigures {
  std::int64_t elapsed_ms = 0;
  double expected_ms = 0;    // the projected duration of the whole run
  double current_speed = 0;  // kilobytes (1,024 bytes) a second since the previous refresh
  double average_speed = 0;  // kilobytes a second since the start, of bytes this run copied
  std::int64_t total = 0;    // bytes of the whole run
  std::int64_t done = 0;     // bytes in place
  std::int64_t sample_time_ms = 0;
  std::int64_t done_at_sample = 0;
};

// The expected time is E x bytes_to_copy / (p - start); it keeps its previous value until the run
// has copied a byte. A speed over an empty interval is not a number; a front end shows what its
// format makes of that.
RefreshFigures ComputeRefresh(const RefreshInput& in);

// What the file under way is waiting for: nothing, or its source or its destination to come back
// with its device.
enum class Waiting : std::uint8_t { kNo, kForSource, kForDestination };

// What the job's progress is now. Counters are 64-bit byte counts.
struct ProgressSnapshot {
  bool running = false;  // a job runs (from its start until its end has been reported)
  int item = 0;          // the item under way, from 1; 0 before the first
  int item_count = 0;
  std::int64_t JobTotalBytes = 0;
  std::int64_t JobPresentBytes = 0;
  std::int64_t JobRemainingBytes = 0;
  std::int64_t JobCopiedBytes = 0;
  std::int64_t FileTotalBytes = 0;
  std::int64_t FilePresentBytes = 0;
  std::int64_t FileRemainingBytes = 0;
  std::int64_t FilePosition = 0;
  Waiting waiting = Waiting::kNo;
  std::int64_t wait_began_ms = 0;  // the clock's reading when the wait began
  // The latest refresh of the figures: of the file in a job of one item, of the job otherwise.
  // `refreshes` counts the refreshes of this job (0: none yet, the figures are not set).
  std::uint64_t refreshes = 0;
  RefreshFigures figures;
};

}  // namespace tarnbeck::engine
