// The copy engine: copies the files of a job into a destination folder on a worker thread,
// continuing every destination that already holds the beginning of its source.
//
// A destination is only ever appended to, from the source's bytes at the same offsets, so at every
// moment it is a prefix of its source; a stop, a crash or a full disk leaves it ready to be
// continued by the next job. Nothing here truncates or rewrites a destination's bytes. The one
// file ever removed is a destination that the job created empty and then found no room for.
//
// The engine knows no window and no terminal: a front end describes a job, starts it, may ask it
// to stop, and learns what happens from the events of job_events.h and from Progress().
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/job_events.h"
#include "engine/progress.h"
#include "platform/clock.h"
#include "platform/file_system.h"

namespace tarnbeck::engine {

// The size of one transfer of the copy loop. Larger than the 64 KiB block of the original design:
// one in-kernel transfer of 1 MiB costs a sixteenth of the calls and still ends within a fraction
// of a millisecond at page-cache speed (a stop is seen after every transfer), and progress moves
// at least every 1 MiB.
inline constexpr std::int64_t kTransferBytes = 1 << 20;
// The leading bytes compared between source and destination where the decision needs it.
inline constexpr std::int64_t kHeadSize = 128;
// A kept record file larger than this is not one of ours.
inline constexpr std::int64_t kMaxRecordFileBytes = 4096;
// Files up to this size are made durable in groups (one sync of the file system for many), and
// keep no record: comparing one whole costs less than keeping its record.
inline constexpr std::int64_t kSmallFileBytes = 1 << 20;
// A group of small files is made durable once its first file has waited this long, or once it
// holds this many bytes: about one sync of the file system a second.
inline constexpr std::int64_t kGroupMs = 1000;
inline constexpr std::int64_t kGroupBytes = 64 << 20;
// While a destination grows, the bytes written are handed to the device in windows: each window is
// started when it is full and waited for when the next one is full, so that at most two windows
// are not yet on the device. A window holds what the device takes in about kWindowMs, within
// these bounds; it grows to at most twice its size from one window to the next.
inline constexpr std::int64_t kWindowMs = 250;
inline constexpr std::int64_t kMinWindowBytes = 1 << 20;
inline constexpr std::int64_t kMaxWindowBytes = 64 << 20;
// A source whose connection or device failed may have handed over wrong bytes for the reads that
// were under way (a read cut short reads as zeros): this many bytes before the failure are not
// taken for the source's without a comparison, whatever reached the device.
inline constexpr std::int64_t kSuspectBeforeSourceFailure = kMaxWindowBytes;
// How long a file whose source or destination went away with its device (a share that lost its
// connection, a stick pulled) is waited for, unless the job says otherwise: long enough for a
// night's copy to outlast a restarted server or a stick plugged in again.
inline constexpr std::int64_t kDefaultDeviceWaitMs = 30 * 60 * 1000;
// The pauses between two looks for the lost file: the first, doubled after each look, up to the
// last.
inline constexpr std::int64_t kFirstWaitPauseMs = 1000;
inline constexpr std::int64_t kLongestWaitPauseMs = 30 * 1000;

// What the engine uses of the world. Everything referred to must outlive the job (until Wait
// says it has ended, or the engine is destroyed).
struct JobServices {
  const platform::FileSystem& fs;
  const platform::Clock& clock;
  JobPrompts& prompts;
  JobObserver& observer;
  // Where the engine keeps its records (see proof_record.h) of destinations whose file system
  // keeps none with the file (no user extended attributes: FAT, exFAT, many network shares);
  // never the destination folder. Empty: such destinations keep no record, and are compared
  // whole when they are continued or found complete.
  std::string record_folder{};
};

struct JobDescription {
  // The source file of each item, in order: full or relative paths, used byte for byte. At least
  // one. A path holding a CR (the separator of a source list) is not copied: its item ends with
  // OutcomeSourceNameHasCR.
  std::vector<std::string> sources;
  // The folder the copies go to. An empty text names no folder: Start asks to create it, creating
  // it fails, and nothing is written anywhere.
  std::string destination_folder;
  // Prove a shorter destination the source's bytes before it is continued (from the engine's own
  // record where it vouches, else by comparing it whole); unticked, it is continued unchecked, and
  // such a copy keeps no record. A destination of the source's size is always proven.
  bool verify = true;
  // How long a file is waited for when its source or its destination went away with its device
  // or connection in the middle of its copy: the job shows that it waits (FileWaiting), looks
  // again after a growing pause, and once both files are back on the file systems they were on,
  // at least as long as the part proven copied, continues the file where its destination ends,
  // proven as at any continuation. A wait creates no file, and holds nothing of the lost file
  // system open. 0: such a file ends at once, not complete.
  std::int64_t device_wait_ms = kDefaultDeviceWaitMs;
};

enum class StartResult {
  kStarted,
  kRefused,  // the destination folder is missing and was not created (the prompts said why)
  kBusy,     // a job is still copying
};

class CopyEngine {
 public:
  CopyEngine();
  // Stops a running job and waits for it.
  ~CopyEngine();
  CopyEngine(const CopyEngine&) = delete;
  CopyEngine& operator=(const CopyEngine&) = delete;

  // Makes sure the destination folder exists (asking services.prompts before it creates one: only
  // its last component, its parent must exist), then starts the job's worker and returns. While a
  // job is copying it starts nothing (kBusy). A job that has already reported its end but whose
  // thread has not quite returned is waited for by the new worker, never by the caller, so two
  // jobs never run at once and the caller never blocks on one. Not from inside an event.
  StartResult Start(JobDescription job, JobServices services);

  // Asks the running job to stop and returns at once. The worker copies no further block, opens
  // no further file and shows no message; it ends the file under way (the destination keeps every
  // byte written) and reports FileEnded and JobEnded. A wait for a lost file ends at once; a call
  // of the system that hangs on a file system that does not answer ends the job when it returns.
  // Nothing when no job runs. Any thread.
  void RequestStop();

  // True while a job is copying: from Start until it reports its end (JobEnded is called). Any
  // thread.
  bool Running() const;

  // Waits up to `timeout_ms` for the job's thread to end (its JobEnded has returned); true when
  // none runs. Not from inside an event. Any thread.
  bool Wait(std::int64_t timeout_ms) const;

  // The progress of the running job, or of the last one when none runs. Any thread.
  ProgressSnapshot Progress() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarnbeck::engine
