// The terminal side of tarnbeck-cli: messages, the live progress line and the per-file lines,
// all on standard error and never mixed up with each other.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "engine/job_events.h"
#include "engine/progress.h"
#include "settings/texts.h"

namespace tarnbeck::cli {

// Writes whole lines to standard error from any thread. On a terminal one live line can stand at
// the bottom; other lines are written above it.
class Console {
 public:
  explicit Console(bool terminal) : terminal_(terminal) {}
  bool terminal() const { return terminal_; }
  // Writes `text` and a line end, above the live line.
  void Line(const std::string& text);
  // Replaces the live line (terminal only).
  void Live(const std::string& text);
  // Ends the live line, so that what follows starts on a line of its own.
  void EndLive();

 private:
  const bool terminal_;
  std::mutex mu_;
  bool live_shown_ = false;  // guarded by mu_
};

// The line of a message: "Tarnbeck: " and the text, its CRs turned into line ends.
std::string MessageLine(const std::string& text);

// The job's questions and messages as lines on the console. The one question (create the missing
// destination folder?) is answered in advance, by --create-destination.
class ConsolePrompts final : public engine::JobPrompts {
 public:
  ConsolePrompts(Console& console, const settings::Texts& texts, bool create_folder)
      : console_(console), texts_(texts), create_folder_(create_folder) {}
  bool CreateMissingFolder(const std::string& folder) override;
  void FolderNotCreated(const std::string& folder, const platform::Status& why) override;
  void FileMessage(const engine::FileResult& result) override;

 private:
  Console& console_;
  const settings::Texts& texts_;
  const bool create_folder_;
};

// One line per ended file, and the tally that decides the exit status.
class FileReporter final : public engine::JobObserver {
 public:
  explicit FileReporter(Console& console) : console_(console) {}
  void FileEnded(const engine::FileResult& result) override;
  // A file whose copy is whole but waits to be made durable with the files after it is told
  // "complete" only once it is on the device.
  void FilesDurable(const std::vector<int>& items, bool ok) override;
  // A wait for a lost file: one line when it begins, one when it ends.
  void FileWaiting(const engine::FileWait& wait) override;
  void FileWaitEnded(int item, bool back) override;
  void FileBegun(const engine::FileBegin& begin) override;
  int ended() const;
  int complete() const;

 private:
  Console& console_;
  mutable std::mutex mu_;
  int ended_ = 0;                             // guarded by mu_
  int complete_ = 0;                          // guarded by mu_
  std::vector<engine::FileResult> awaiting_;  // guarded by mu_
  engine::FileBegin current_;                 // guarded by mu_: the file under way
};

// The line of a wait that begins: "waiting for the destination to come back (up to 30m): NAME",
// and of one that ends: "back, going on: NAME" or "no longer waiting: NAME".
std::string WaitLine(const engine::FileWait& wait, const engine::FileBegin& file);
std::string WaitEndLine(bool back, const engine::FileBegin& file);

// The line of an ended file: "complete: SOURCE -> DESTINATION", or "not complete: ...", with the
// reason in parentheses when the file was not copied whole; a CR of a name shown as "↵".
std::string FileLine(const engine::FileResult& result);

// The live progress line: "file P% | job P% | COPIED of TOTAL | SPEED | ELAPSED of EXPECTED",
// the amounts, speed and times from the latest refresh of the figures (dashes before the first);
// while the file waits for a lost source or destination, "waiting for the destination to come
// back" in place of the speed.
std::string ProgressLine(const engine::ProgressSnapshot& progress, char decimal_separator);

}  // namespace tarnbeck::cli
