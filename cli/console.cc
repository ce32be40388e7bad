#include "cli/console.h"

#include <cstdio>

#include "engine/source_list.h"

namespace tarnbeck::cli {
namespace {

constexpr const char* kClearLine = "\r\033[K";

std::string WithLineBreaks(std::string text) {
  for (char& c : text) {
    if (c == engine::kCR) c = '\n';
  }
  return text;
}

std::string OrDash(std::string text) { return text.empty() ? "-" : text; }

std::string Why(const engine::FileReport& report) {
  using engine::CopyLoopEnd;
  using engine::Outcome;
  switch (report.loop_end) {
    case CopyLoopEnd::kShortWrite:
      return "the destination took no more bytes";
    case CopyLoopEnd::kReadFailed:
      return "the source could not be read";
    case CopyLoopEnd::kStopped:
      return "stopped";
    case CopyLoopEnd::kEndOfSource:
    case CopyLoopEnd::kNotRun:
      break;
  }
  switch (report.outcome) {
    case Outcome::OutcomeCopy:
      return report.loop_end == CopyLoopEnd::kNotRun ? "stopped" : "sizes differ after copying";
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
  }
  return {};
}

}  // namespace

void Console::Line(const std::string& text) {
  std::lock_guard lock(mu_);
  if (terminal_ && live_shown_) std::fputs(kClearLine, stderr);
  live_shown_ = false;
  std::fputs(text.c_str(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

void Console::Live(const std::string& text) {
  if (!terminal_) return;
  std::lock_guard lock(mu_);
  std::fputs(kClearLine, stderr);
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
  live_shown_ = true;
}

void Console::EndLive() {
  std::lock_guard lock(mu_);
  if (terminal_ && live_shown_) std::fputc('\n', stderr);
  live_shown_ = false;
  std::fflush(stderr);
}

bool ConsoleDialogs::ShowMessage(model::MessageKind kind, const std::string& title,
                                 const std::string& text) {
  std::string lines = title + ": " + WithLineBreaks(text);
  if (kind != model::MessageKind::kYesNo) {
    console_.Line(lines);
    return false;
  }
  lines += answer_yes_ ? " yes (--create-destination)" : " no (see --create-destination)";
  console_.Line(lines);
  return answer_yes_;
}

void FileReporter::FileFinished(const engine::FileReport& report) {
  {
    std::lock_guard lock(mu_);
    ++finished_;
    if (report.complete) ++complete_;
  }
  std::string line = report.complete ? "complete: " : "not complete: ";
  line += report.source + " -> " + report.destination;
  if (!report.complete || report.outcome != engine::Outcome::OutcomeCopy) {
    line += " (" + Why(report) + ")";
  }
  console_.Line(line);
}

int FileReporter::finished() const {
  std::lock_guard lock(mu_);
  return finished_;
}

int FileReporter::complete() const {
  std::lock_guard lock(mu_);
  return complete_;
}

std::string ProgressLine(const model::MainForm& form) {
  return "file " + OrDash(form.V_FilePercent.Text()) + " | job " +
         OrDash(form.V_JobPercent.Text()) + " | " + OrDash(form.V_IsCopied.Text()) + " of " +
         OrDash(form.V_TotalSize.Text()) + " | " + OrDash(form.V_CurrentSpeed.Text()) + " | " +
         OrDash(form.V_El_Time.Text()) + " of " + OrDash(form.V_Es_Time.Text());
}

}  // namespace tarnbeck::cli
