// What a copy job tells its front end: the events of its run, in order, and the one question and
// the messages it asks the front end to put to the user.
//
// Events come on the job's worker thread, one at a time and in this order:
//   JobBegun, then for each item FileBegun, FilePairOpened (when the pair was opened at all),
//   for each wait for a lost file FileWaiting, FileWaitEnded (and FilePairOpened again when the
//   files came back), FileEnded (and, for a file that was not copied or whose copy failed,
//   FileMessage); then JobEnded.
// A stop ends the run after the file under way: its FileEnded and JobEnded still come. Progress
// comes from the job's statistics thread, between any two of them. A front end must not start,
// stop or wait for the job from inside a call, and must not block in one for longer than it takes
// the user to answer a message.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/progress.h"
#include "platform/status.h"

namespace tarnbeck::engine {

// The decision for a file pair.
enum class Outcome : std::uint8_t {
  OutcomeCopy,             // new destination, or a shorter one to continue
  OutcomeAlreadyComplete,  // equal sizes and equal heads
  OutcomeSourceShorter,    // the source is smaller than the existing destination
  OutcomeHeadMismatch,     // the destination holds other bytes than the source
  OutcomeSourceOpenError,  // the source cannot be opened
  OutcomeDestOpenError,    // the destination cannot be opened or created
  OutcomeNoSpace,          // the bytes still to copy exceed the free space
  // The source's name holds a CR, the separator of a job's source list: such a name cannot be
  // carried whole through a source list, so the file is refused rather than let another name
  // stand for it. Nothing is opened.
  OutcomeSourceNameHasCR,
};

// How a file's copy loop ended.
enum class CopyLoopEnd : std::uint8_t {
  kNotRun,             // the file was not copied
  kEndOfSource,        // every byte of the source was moved
  kDestinationFailed,  // the destination took fewer bytes than were read (disk full, write error)
  kSourceFailed,       // the source could not be read
  kStopped,            // a stop request ended it between two blocks
  // Another program shortened the destination, or cut a hole in it, while it was copied.
  kDestinationChanged,
};

// Which file of the pair an error is about.
enum class Side : std::uint8_t { kSource, kDestination };

// A failure of one file of the pair, as the system reported it.
struct FileError {
  Side side = Side::kSource;
  platform::ErrorKind kind = platform::ErrorKind::kIoError;
};

struct JobBegin {
  int item_count = 1;                // the job's items (SourceCount)
  std::int64_t JobTotalBytes = 0;    // sizes of the sources (by name)
  std::int64_t JobPresentBytes = 0;  // sizes of the destinations already there (two items or more)
};

struct FileBegin {
  int item = 1;  // from 1
  std::string source;
  std::string destination;  // empty when the job names no destination folder
};

// The pair was opened and a decision made; not sent when an open failed before the sizes were
// known.
struct FilePair {
  int item = 1;
  Outcome outcome = Outcome::OutcomeCopy;
  std::int64_t FileTotalBytes = 0;    // the source's size
  std::int64_t FilePresentBytes = 0;  // the destination's size when it was opened
  std::int64_t ResumeOffset = 0;      // where copying starts
};

// The file under way lost its source or its destination with its device or connection: the job
// waits for it to come back.
struct FileWait {
  int item = 1;
  Side side = Side::kDestination;                               // the file that went away
  platform::ErrorKind kind = platform::ErrorKind::kDeviceGone;  // how its failure was reported
  std::int64_t bound_ms = 0;                                    // how long it is waited for at most
};

struct FileResult {
  int item = 1;
  std::string source;
  std::string destination;
  Outcome outcome = Outcome::OutcomeCopy;
  CopyLoopEnd loop_end = CopyLoopEnd::kNotRun;
  std::optional<FileError> error;  // why an open or the copy failed
  // The destination is a whole copy of the source, proven and on the device.
  bool complete = false;
  // The destination is a whole copy of the source, to be made durable together with the small
  // files after it: FilesDurable says when (complete stays false here).
  bool awaiting_group_sync = false;
  std::int64_t FileTotalBytes = 0;  // the source's size (0 when it was never opened)
  std::int64_t FilePosition = 0;    // the destination's size now (0 when it was never opened)
};

struct JobResult {
  // True when every item was gone through (JobFinished); false when a stop ended the job.
  bool finished = false;
  // The last file that was begun, or nullopt when the job ended before its first.
  std::optional<FileResult> last_file;
  int items_complete = 0;  // items that ended complete (on the device)
  int items_ended = 0;     // items that were begun and ended
};

class JobObserver {
 public:
  virtual ~JobObserver() = default;
  virtual void JobBegun(const JobBegin&) {}
  virtual void FileBegun(const FileBegin&) {}
  virtual void FilePairOpened(const FilePair&) {}
  // The file's wait begins, and ends: `back` when both files are back (the file goes on: its
  // FilePairOpened follows), false when the wait's bound passed or a stop ended it.
  virtual void FileWaiting(const FileWait&) {}
  virtual void FileWaitEnded(int /*item*/, bool /*back*/) {}
  virtual void FileEnded(const FileResult&) {}
  // The items whose FileEnded said awaiting_group_sync are now on the device (`ok`), or could not
  // be made durable (not `ok`: they are not complete). Always before JobEnded.
  virtual void FilesDurable(const std::vector<int>& /*items*/, bool /*ok*/) {}
  virtual void JobEnded(const JobResult&) {}
  // From the job's statistics thread, about 25 times a second while a file is under way (between
  // FileBegun and its FileEnded): the progress now.
  virtual void Progress(const ProgressSnapshot&) {}
};

class JobPrompts {
 public:
  virtual ~JobPrompts() = default;
  // The destination folder does not exist: true when it is to be created. On the thread that
  // calls CopyEngine::Start.
  virtual bool CreateMissingFolder(const std::string& folder) = 0;
  // The folder could not be created; the job does not start. On the thread that calls Start.
  virtual void FolderNotCreated(const std::string& folder, const platform::Status& why) = 0;
  // Right after FileEnded of a file that was not copied (its outcome is not OutcomeCopy) or whose
  // copy failed (a failing read or write): the front end says why. The worker waits until it
  // returns. Not called for a file ended by a stop.
  virtual void FileMessage(const FileResult& result) = 0;
};

}  // namespace tarnbeck::engine
