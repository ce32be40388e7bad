// A dialog service whose user has answered in advance: it records every message box and every
// file dialog's starting folder, answers the Yes/No question as told, and gives the file and folder
// dialogs their scripted answers in turn (nullopt: the user cancels).
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ui/model/dialog_service.h"

namespace tarnbeck::testing {

struct ShownMessage {
  model::MessageKind kind;
  std::string title;
  std::string text;
};

class ScriptedDialogs final : public model::DialogService {
 public:
  bool ShowMessage(model::MessageKind kind, const std::string& title,
                   const std::string& text) override;
  std::optional<std::string> RunFileDialog(const std::string& initial_folder) override;
  std::optional<std::string> RunFolderDialog() override;

  std::vector<ShownMessage> Messages() const;
  std::vector<std::string> MessageTexts() const;

  // The answer to every Yes/No question. Any thread.
  std::atomic<bool> answer_yes{false};

  // Window's thread only. A dialog run with no answer left is a cancel, and also a test failure
  // unless `fail_when_unscripted` is cleared.
  std::deque<std::optional<std::string>> file_answers;
  std::deque<std::optional<std::string>> folder_answers;
  std::vector<std::string> file_dialog_folders;
  bool fail_when_unscripted = true;

 private:
  std::optional<std::string> Next(std::deque<std::optional<std::string>>& answers,
                                  const char* dialog);

  mutable std::mutex mu_;
  std::vector<ShownMessage> messages_;  // guarded by mu_
};

}  // namespace tarnbeck::testing
