// The state of the copy engine: the source list, the current file pair, the job flags and the
// byte counters that the copy worker writes and the statistics read.
//
// One JobState per program (tests make a fresh one per case), owned by the application and
// handed to every engine operation through JobContext. Who may touch what is said per field:
// - "worker": written by the copy worker while it runs; read or written by the window's thread
//   only when no worker runs (Stop and the close wait for it first).
// - atomics: any thread.
// Sizes, positions and counters are 64-bit byte counts.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/completion.h"
#include "platform/file.h"

namespace tarnbeck::engine {

inline constexpr std::int64_t kBlockSize = 65536;
inline constexpr std::int64_t kHeadSize = 128;

// The decision for the current file.
enum class Outcome : std::uint8_t {
  OutcomeCopy,             // new destination, or a shorter one to continue
  OutcomeAlreadyComplete,  // equal sizes and equal heads
  OutcomeSourceShorter,    // the source is smaller than the existing destination
  OutcomeHeadMismatch,     // the destination holds other bytes than the source
  OutcomeSourceOpenError,  // the source cannot be opened
  OutcomeDestOpenError,    // the destination cannot be opened or created
  OutcomeNoSpace,          // the bytes still to copy exceed the free space
};

// How the current file's copy loop ended.
enum class CopyLoopEnd : std::uint8_t {
  kNotRun,       // the file was not copied (yet)
  kEndOfSource,  // every byte of the source was moved
  kShortWrite,   // the destination took fewer bytes than were read (disk full, write error)
  kReadFailed,   // the source could not be read
  kStopped,      // a stop request ended it between two blocks
};

class JobState {
 public:
  JobState();
  ~JobState();  // stops and joins the threads
  JobState(const JobState&) = delete;
  JobState& operator=(const JobState&) = delete;

  // The job's source list and its item count (at least 1). Any thread; a reader gets a text and
  // a count that were set together.
  struct SourceListValue {
    std::string text;
    int count = 1;
    std::uint64_t version = 0;  // changes whenever the list is set
  };
  SourceListValue SourceList() const;
  int SourceCount() const;
  std::uint64_t SourceListVersion() const;
  void SetSourceList(std::string text, int count);

  // The current file pair. Worker.
  std::string CurrentSource;
  std::string CurrentDest;
  std::string CurrentFolder;                     // the destination folder the pair was named from
  std::unique_ptr<platform::File> SourceHandle;  // open while non-null
  std::unique_ptr<platform::File> DestHandle;    // open while non-null
  Outcome FileOutcome = Outcome::OutcomeCopy;
  std::int64_t ResumeOffset = 0;
  std::int64_t LastReadCount = 0;
  std::int64_t LastWriteCount = 0;

  // What the current item has been through, so that it is judged from its own history. Worker.
  bool ItemStarted = false;  // it was named and shown
  bool ItemOpened = false;   // OpenFilePair ran for it
  bool DestCreated = false;  // its destination was created (empty) by this open
  CopyLoopEnd LoopEnd = CopyLoopEnd::kNotRun;
  bool NoSpaceShown = false;  // the free-space box was shown for it
  bool ItemReported = false;  // the observer was told how it ended
  // Every destination file this job has opened, so that no two items write one file. Worker.
  std::set<std::pair<std::uint64_t, std::uint64_t>> DestinationsOfJob;  // device, number

  // The block buffer of the copy loop, and one more for comparing a destination with its source;
  // each kBlockSize bytes, allocated once.
  std::byte* CopyBuffer() { return copy_buffer_.get(); }
  std::byte* VerifyBuffer() { return verify_buffer_.get(); }

  // Job flags.
  std::atomic<bool> FileComplete{false};
  std::atomic<bool> CopyRunning{false};
  std::atomic<bool> JobActive{false};
  std::atomic<bool> JobFinished{false};

  // Byte counters: written by the worker, read by the statistics.
  std::atomic<std::int64_t> JobTotalBytes{0};
  std::atomic<std::int64_t> JobPresentBytes{0};
  std::atomic<std::int64_t> JobRemainingBytes{0};
  std::atomic<std::int64_t> JobCopiedBytes{0};
  std::atomic<std::int64_t> FileTotalBytes{0};
  std::atomic<std::int64_t> FilePresentBytes{0};
  std::atomic<std::int64_t> FileRemainingBytes{0};
  std::atomic<std::int64_t> FilePosition{0};

  // Times in milliseconds of the monotonic clock. The sample times are elapsed times (of the
  // file's statistics, of the job) at the latest refresh of the time, speed and amount labels.
  std::atomic<std::int64_t> JobStartTime{0};
  std::atomic<std::int64_t> LastSampleTime{0};
  std::atomic<std::int64_t> JobLastSampleTime{0};
  std::atomic<std::int64_t> JobBytesAtSample{0};
  // The latest projected durations; written by the statistics only, never reset.
  std::atomic<double> FileExpectedTime{0};
  std::atomic<double> JobExpectedTime{0};

  // Threads. The statistics thread of the current file: started by the worker, ended by
  // FinishFile. The copy worker: started by StartStopClick; `WorkerEnded` is set when its body
  // has returned. Both are window's-thread-or-worker objects as described above.
  std::jthread StatisticsThread;
  Completion WorkerEnded;
  bool WorkerEverStarted = false;  // window's thread
  // How many waits for the copy worker (JoinCopyWorker) are under way on the window's thread:
  // they serve the window's events, so a click or a close can arrive inside one. Window's thread.
  int WaitingForWorker = 0;
  // A sound started by the window's thread (PlayNotificationSoundAside); `SoundPlaying` is set
  // while it plays. The thread is started and joined by the window's thread, or joined here.
  std::atomic<bool> SoundPlaying{false};
  std::jthread SoundThread;
  std::jthread CopyWorker;  // last: destroyed (stopped and joined) first

 private:
  mutable std::mutex source_list_mu_;
  SourceListValue source_list_;  // guarded by source_list_mu_
  std::unique_ptr<std::byte[]> copy_buffer_;
  std::unique_ptr<std::byte[]> verify_buffer_;
};

}  // namespace tarnbeck::engine
