/*
 * Scripted answers feed the file and folder dialogs from queues, front first. Message boxes may
 * come from any thread, so they are recorded under mu_. The queues and the folder list take no
 * lock.
 */
#include "tests/support/scripted_dialogs.h"

#include <gtest/gtest.h>

namespace tarnbeck::testing {

bool ScriptedDialogs::ShowMessage(model::MessageKind kind, const std::string& title,
                                  const std::string& text) {
  std::lock_guard lock(mu_);
  messages_.push_back({kind, title, text});
  // Only a Yes/No question can get true.
  return kind == model::MessageKind::kYesNo && answer_yes;
}

std::optional<std::string> ScriptedDialogs::RunFileDialog(const std::string& initial_folder) {
  file_dialog_folders.push_back(initial_folder);
  return Next(file_answers, "file");
}

std::optional<std::string> ScriptedDialogs::RunFolderDialog() {
  return Next(folder_answers, "folder");
}

std::optional<std::string> ScriptedDialogs::Next(std::deque<std::optional<std::string>>& answers,
                                                 const char* dialog) {
  if (answers.empty()) {
    // The cancel is returned even when the failure is recorded, so the test goes on.
    if (fail_when_unscripted) ADD_FAILURE() << "the " << dialog << " dialog ran with no answer";
    return std::nullopt;
  }
  std::optional<std::string> answer = answers.front();
  answers.pop_front();
  return answer;
}

std::vector<ShownMessage> ScriptedDialogs::Messages() const {
  std::lock_guard lock(mu_);
  // Returns a copy taken under the lock.
  return messages_;
}

std::vector<std::string> ScriptedDialogs::MessageTexts() const {
  std::vector<std::string> texts;
  for (const ShownMessage& message : Messages()) texts.push_back(message.text);
  return texts;
}

}  // namespace tarnbeck::testing
