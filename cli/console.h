// The terminal side of tarnbeck-cli: message boxes, the live progress line and the per-file lines,
// all on standard error and never mixed up with each other.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "engine/job_context.h"
#include "ui/model/dialog_service.h"
#include "ui/model/main_form.h"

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

// Message boxes as lines on the console. The Yes/No question is answered in advance.
class ConsoleDialogs final : public model::DialogService {
 public:
  ConsoleDialogs(Console& console, bool answer_yes) : console_(console), answer_yes_(answer_yes) {}
  bool ShowMessage(model::MessageKind kind, const std::string& title,
                   const std::string& text) override;
  std::optional<std::string> RunFileDialog(const std::string&) override { return std::nullopt; }
  std::optional<std::string> RunFolderDialog() override { return std::nullopt; }

 private:
  Console& console_;
  const bool answer_yes_;
};

// One line per finished file, and the tally that decides the exit status.
class FileReporter final : public engine::JobObserver {
 public:
  explicit FileReporter(Console& console) : console_(console) {}
  void FileFinished(const engine::FileReport& report) override;
  int finished() const;
  int complete() const;

 private:
  Console& console_;
  mutable std::mutex mu_;
  int finished_ = 0;  // guarded by mu_
  int complete_ = 0;  // guarded by mu_
};

// The live progress line from the window model: percentages, amounts, speed and times.
std::string ProgressLine(const model::MainForm& form);

}  // namespace tarnbeck::cli
