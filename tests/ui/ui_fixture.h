// The window without its toolkit over real files: the model, a dialog service whose answers a
// test gives in advance, a sound player that records, and the handlers' context.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/job_context.h"
#include "engine/job_state.h"
#include "engine/texts.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/sound_player.h"
#include "settings/app_context.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/temp_dir.h"
#include "ui/handlers.h"
#include "ui/model/main_form.h"

namespace tarnbeck::testing {

class RecordingSoundPlayer final : public platform::SoundPlayer {
 public:
  void PlayToEnd(const std::string& path) override;
  std::vector<std::string> Played() const;

 private:
  mutable std::mutex mu_;
  std::vector<std::string> played_;  // guarded by mu_
};

class UiTest : public ::testing::Test {
 protected:
  UiTest();
  // Ends a job still running, while everything its threads use is alive.
  ~UiTest() override;

  // An existing file of `size` bytes under the test's folder; returns its path.
  std::string MakeFile(const std::string& name, std::int64_t size = 100);
  // An existing folder under the test's folder; returns its path.
  std::string MakeFolder(const std::string& name);
  // The texts of the six value labels, in the order BrowseSource names them.
  std::vector<std::string> ValueLabels() const;

  TempDir dir;
  ScriptedDialogs dialogs;
  model::MainForm form{dialogs};
  engine::Texts texts;
  RecordingSoundPlayer sound;
  engine::JobState job;
  engine::JobContext ctx{.form = form,
                         .job = job,
                         .texts = texts,
                         .fs = platform::SystemFileSystem(),
                         .clock = platform::SystemClock(),
                         .sound = sound};
  settings::AppContext app{.engine = ctx, .settings_path = {}, .language_folders = {}};
  std::vector<std::string> opened_urls;
  ui::UiContext ui{.app = app,
                   .fallback_folder = {},
                   .sounds_folder = {},
                   .open_url = [this](const std::string& url) { opened_urls.push_back(url); }};
};

}  // namespace tarnbeck::testing
