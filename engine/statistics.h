// The job's statistics thread: about 25 passes a second over the progress board, each followed by
// the observer's Progress event, with the time, speed and amount figures refreshed once a second.
// Inside the engine only; one per job.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "engine/completion.h"
#include "engine/job_events.h"
#include "engine/progress_board.h"
#include "platform/clock.h"

namespace tarnbeck::engine {

class StatisticsThread {
 public:
  StatisticsThread(ProgressBoard& board, const platform::Clock& clock, JobObserver& observer)
      : board_(board), clock_(clock), observer_(observer) {}
  ~StatisticsThread() { Stop(); }
  StatisticsThread(const StatisticsThread&) = delete;
  StatisticsThread& operator=(const StatisticsThread&) = delete;

  // Worker. Starts the thread; it makes no pass until Resume.
  void Start();
  // Worker. Passes are made from now on, until Pause.
  void Resume();
  // Worker. Returns once no pass is under way; none is made until Resume. A file's FileEnded
  // comes after this, so that no Progress event follows it.
  void Pause();
  // Ends the thread and waits for it; nothing when it does not run.
  void Stop();

 private:
  // The values of one refresh: those of the file, or those of the job. The last three are
  // updated by it.
  struct Run {
    std::int64_t elapsed_ms;
    std::int64_t start_bytes;
    std::int64_t bytes_to_copy;
    std::int64_t done;
    std::int64_t total;
    std::atomic<double>& expected_ms;
    std::int64_t& sample_time_ms;
    std::int64_t& done_at_sample;
  };

  void RunPasses();
  void Pass();
  void Refresh(const Run& run);

  ProgressBoard& board_;
  const platform::Clock& clock_;
  JobObserver& observer_;
  Completion stop_requested_;
  std::thread thread_;

  std::mutex pass_mu_;   // held for a whole pass, and by Pause
  bool active_ = false;  // guarded by pass_mu_

  // The samples of the latest refreshes. Statistics thread.
  std::uint64_t generation_seen_ = ~std::uint64_t{0};
  std::int64_t file_sample_time_ms_ = 0;   // LastSampleTime
  std::int64_t file_bytes_at_sample_ = 0;  // FileBytesAtSample
  std::int64_t job_sample_time_ms_ = 0;    // JobLastSampleTime
  std::int64_t job_bytes_at_sample_ = 0;   // JobBytesAtSample
};

}  // namespace tarnbeck::engine
