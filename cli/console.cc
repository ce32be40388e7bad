/*
 * Writes the command-line program's output on standard error: one permanent line per file, message
 * lines, and a live progress line that is redrawn in place on a terminal. Console serialises
 * writes with a mutex and remembers whether a live line is showing, so that the next permanent
 * line clears it first; off a terminal the live line is never written. ConsolePrompts answers the
 * engine's folder question from the command line and prints its messages. FileReporter counts
 * ended and complete files and holds back files awaiting a group sync until FilesDurable reports
 * them. The free functions build the text of each kind of line.
 */
#include "cli/console.h"

#include <algorithm>
#include <cstdio>

#include "engine/display_format.h"
#include "engine/source_list.h"
#include "settings/messages.h"
#include "settings/wait_duration.h"

namespace tarnbeck::cli {
namespace {

// A carriage return to the first column, then the ANSI erase-to-end-of-line sequence, so that a
// shorter text leaves no remnant of a longer one.
constexpr const char* kClearLine = "\r\033[K";
// What every message line starts with: the program's name, as the window's title shows it.
constexpr const char* kMessagePrefix = "Tarnbeck: ";

// Each engine::kCR character in a message becomes a newline.
std::string WithLineBreaks(std::string text) {
  for (char& c : text) {
    if (c == engine::kCR) c = '\n';
  }
  return text;
}

std::string OrDash(std::string text) { return text.empty() ? "-" : text; }

std::string WaitedFor(engine::Side side) {
  return side == engine::Side::kSource ? "the source" : "the destination";
}

// The order of checks matters. A lost device explains the end unless the copy was stopped; next
// comes an abnormal end of the copy loop. Only when the loop reached the end of the source or
// never ran does the outcome decide. For example, an OutcomeCopy whose loop never ran reads
// "stopped".
std::string Why(const engine::FileResult& result) {
  using engine::CopyLoopEnd;
  using engine::Outcome;
  if (result.error && result.error->kind == platform::ErrorKind::kDeviceGone &&
      result.loop_end != CopyLoopEnd::kStopped) {
    return WaitedFor(result.error->side) + " went away with its device or connection";
  }
  switch (result.loop_end) {
    case CopyLoopEnd::kDestinationFailed:
      return "the destination took no more bytes";
    case CopyLoopEnd::kSourceFailed:
      return "the source could not be read";
    case CopyLoopEnd::kDestinationChanged:
      return "another program shortened the destination while it was copied";
    case CopyLoopEnd::kStopped:
      return "stopped";
    case CopyLoopEnd::kEndOfSource:
    case CopyLoopEnd::kNotRun:
      break;
  }
  switch (result.outcome) {
    case Outcome::OutcomeCopy:
      return result.loop_end == CopyLoopEnd::kNotRun ? "stopped" : "sizes differ after copying";
    case Outcome::OutcomeAlreadyComplete:
      return "already complete";
    case Outcome::OutcomeSourceShorter:
      return "the destination is larger than the source";
    case Outcome::OutcomeHeadMismatch:
      return "the destination holds other data";
    case Outcome::OutcomeSourceOpenError:
      return "the source cannot be opened";
    case Outcome::OutcomeDestOpenError:
      return "the destination cannot be opened";
    case Outcome::OutcomeNoSpace:
      return "not enough free space";
    case Outcome::OutcomeSourceNameHasCR:
      return "the source's name holds a carriage return";
  }
  // Any outcome value the switch does not name gives an empty reason.
  return {};
}

}  // namespace

void Console::Line(const std::string& text) {
  std::lock_guard lock(mu_);
  // One write a line: standard error is unbuffered.
  std::string line = terminal_ && live_shown_ ? std::string(kClearLine) : std::string();
  line += text;
  line += '\n';
  // The newline just appended ends any live line.
  live_shown_ = false;
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void Console::Live(const std::string& text) {
  // Off a terminal, progress is dropped entirely, so redirected output holds only whole lines.
  if (!terminal_) return;
  std::lock_guard lock(mu_);
  std::fputs(kClearLine, stderr);
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
  live_shown_ = true;
}

void Console::EndLive() {
  std::lock_guard lock(mu_);
  // The newline keeps the last progress shown visible above whatever is printed next.
  if (terminal_ && live_shown_) std::fputc('\n', stderr);
  live_shown_ = false;
  std::fflush(stderr);
}

std::string MessageLine(const std::string& text) { return kMessagePrefix + WithLineBreaks(text); }

bool ConsolePrompts::CreateMissingFolder(const std::string& folder) {
  console_.Line(
      MessageLine(settings::CreateFolderQuestion(texts_, folder)) +
      (create_folder_ ? " yes (--create-destination)" : " no (see --create-destination)"));
  return create_folder_;
}

void ConsolePrompts::FolderNotCreated(const std::string& folder, const platform::Status&) {
  console_.Line(MessageLine(settings::FolderNotCreatedMessage(texts_, folder)));
}

void ConsolePrompts::FileMessage(const engine::FileResult& result) {
  using engine::Outcome;
  // Every outcome other than a copy always gets a message.
  if (result.outcome != Outcome::OutcomeCopy) {
    console_.Line(MessageLine(settings::OutcomeMessage(texts_, result)));
    return;
  }
  // A copy that failed part way: a full disk or a destination shortened by another program is
  // worth a message of its own; any other failure is told by the file's line alone.
  const std::string message = settings::FailedCopyMessage(texts_, result);
  if (!message.empty()) console_.Line(MessageLine(message));
}

void FileReporter::FileEnded(const engine::FileResult& result) {
  {
    std::lock_guard lock(mu_);
    // Every ended file counts toward ended_ at once, even a held-back one; complete_ grows only
    // when the file's line is printed, here or in FilesDurable.
    ++ended_;
    // The file's line waits until FilesDurable reports its group.
    if (result.awaiting_group_sync) {
      awaiting_.push_back(result);
      return;
    }
    if (result.complete) ++complete_;
  }
  // Printed after mu_ is released; Console takes its own lock.
  console_.Line(FileLine(result));
}

void FileReporter::FilesDurable(const std::vector<int>& items, bool ok) {
  std::vector<engine::FileResult> durable;
  // A group can hold thousands of files, and as many may be awaiting: a search through a sorted
  // list each, not a walk through all of them.
  std::vector<int> sorted = items;
  std::sort(sorted.begin(), sorted.end());
  {
    std::lock_guard lock(mu_);
    // Files not in items keep their order at the front, and the reported ones keep theirs at the
    // back, so lines print in the order the files ended. For example, with awaiting items 3, 5, 7
    // and items {7, 3}, the list becomes 5, 3, 7, and lines for 3 and then 7 are printed.
    const auto told = std::stable_partition(
        awaiting_.begin(), awaiting_.end(), [&sorted](const engine::FileResult& r) {
          return !std::binary_search(sorted.begin(), sorted.end(), r.item);
        });
    for (auto it = told; it != awaiting_.end(); ++it) {
      it->awaiting_group_sync = false;
      it->complete = ok;
      // After a failed sync every file of the group is not complete. Unless its error was a lost
      // device, Why then says the destination took no more bytes.
      if (!ok) it->loop_end = engine::CopyLoopEnd::kDestinationFailed;
      if (ok) ++complete_;
      durable.push_back(std::move(*it));
    }
    // The entries were moved out above; only their emptied shells are erased here.
    awaiting_.erase(told, awaiting_.end());
  }
  for (const engine::FileResult& result : durable) console_.Line(FileLine(result));
}

void FileReporter::FileBegun(const engine::FileBegin& begin) {
  std::lock_guard lock(mu_);
  current_ = begin;
}

void FileReporter::FileWaiting(const engine::FileWait& wait) {
  engine::FileBegin file;
  {
    std::lock_guard lock(mu_);
    // The wait line names the file last passed to FileBegun, not a file looked up from the wait
    // itself.
    file = current_;
  }
  console_.Line(WaitLine(wait, file));
}

void FileReporter::FileWaitEnded(int, bool back) {
  engine::FileBegin file;
  {
    std::lock_guard lock(mu_);
    file = current_;
  }
  console_.Line(WaitEndLine(back, file));
}

std::string WaitLine(const engine::FileWait& wait, const engine::FileBegin& file) {
  // The side being waited for picks which of the two names is shown.
  const std::string& name = wait.side == engine::Side::kSource ? file.source : file.destination;
  return "waiting for " + WaitedFor(wait.side) + " to come back (up to " +
         settings::FormatWaitDuration(wait.bound_ms) + "): " + settings::ShownName(name);
}

std::string WaitEndLine(bool back, const engine::FileBegin& file) {
  return (back ? "back, going on: " : "no longer waiting: ") + settings::ShownName(file.source) +
         " -> " + settings::ShownName(file.destination);
}

int FileReporter::ended() const {
  std::lock_guard lock(mu_);
  return ended_;
}

int FileReporter::complete() const {
  std::lock_guard lock(mu_);
  return complete_;
}

std::string FileLine(const engine::FileResult& result) {
  std::string line = result.complete ? "complete: " : "not complete: ";
  line += settings::ShownName(result.source) + " -> " + settings::ShownName(result.destination);
  // A complete copy needs no reason, but a complete file with another outcome, such as already
  // complete, still gets one.
  if (!result.complete || result.outcome != engine::Outcome::OutcomeCopy) {
    line += " (" + Why(result) + ")";
  }
  return line;
}

std::string ProgressLine(const engine::ProgressSnapshot& progress, char decimal_separator) {
  const std::string file_percent = engine::PercentText(
      static_cast<double>(progress.FilePosition), static_cast<double>(progress.FileTotalBytes));
  const std::string job_percent = engine::PercentText(static_cast<double>(progress.JobCopiedBytes),
                                                      static_cast<double>(progress.JobTotalBytes));
  engine::FigureTexts figures;  // empty, and so dashes, until the first refresh
  if (progress.refreshes > 0) figures = engine::FormatFigures(progress.figures, decimal_separator);
  // While waiting, the speed field is replaced by what is waited for.
  const std::string speed = progress.waiting == engine::Waiting::kNo
                                ? OrDash(figures.current_speed)
                                : "waiting for " +
                                      WaitedFor(progress.waiting == engine::Waiting::kForSource
                                                    ? engine::Side::kSource
                                                    : engine::Side::kDestination) +
                                      " to come back";
  // Each empty piece of text prints as a dash, so the line always keeps its five fields separated
  // by " | ".
  return "file " + OrDash(file_percent) + " | job " + OrDash(job_percent) + " | " +
         OrDash(figures.copied) + " of " + OrDash(figures.total) + " | " + speed + " | " +
         OrDash(figures.elapsed) + " of " + OrDash(figures.expected);
}

}  // namespace tarnbeck::cli
