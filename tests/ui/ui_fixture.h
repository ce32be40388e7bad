// The window without its toolkit over real files: the model, a dialog service whose answers a
// test gives in advance, a sound player that records, the job's presenter with its real engine,
// the handlers' context, and the system's file system with the faults a test switches on.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/sound_player.h"
#include "settings/texts.h"
#include "tests/support/gate.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/temp_dir.h"
#include "ui/app_context.h"
#include "ui/handlers.h"
#include "ui/job_presenter.h"
#include "ui/model/main_form.h"

namespace tarnbeck::testing {

class RecordingSoundPlayer final : public platform::SoundPlayer {
 public:
  void PlayToEnd(const std::string& path) override;
  platform::SoundFault Check(const std::string&) override { return fault; }
  std::vector<std::string> Played() const;
  int plays() const { return static_cast<int>(Played().size()); }

  // While set, a sound goes on playing until this gate is released: a long sound.
  std::atomic<Gate*> hold{nullptr};
  // What Check says of every sound: a device that is missing or does not take the sound is what
  // a test cannot bring about for real on demand.
  std::atomic<platform::SoundFault> fault{platform::SoundFault::kNone};

 private:
  mutable std::mutex mu_;
  std::vector<std::string> played_;  // guarded by mu_
};

// The system's file system with the two faults the window's tests need; both off by default.
class UiFileSystem final : public platform::FileSystemWrapper {
 public:
  using FileSystemWrapper::FileSystemWrapper;

  platform::Result<std::string> ReadWholeFile(const std::string& path,
                                              std::int64_t max_bytes) const override;
  platform::BlockCounts CopyBlock(platform::File& source, platform::File& destination,
                                  std::span<std::byte> buffer) const override;

  // Reading this file whole fails as a file without read permission would for a user (the tests
  // run as root, which reads every file).
  std::string unreadable_file;
  // Called on the job's worker before each block. Set it before the job starts.
  std::function<void()> before_block;
  // The free space reported for every folder, when not negative.
  std::atomic<std::int64_t> free_space{-1};
  std::optional<std::int64_t> FreeSpace(const std::string& folder) const override;
  // A file said to exist that the system cannot hold: a name with a control character in it on
  // Windows.
  std::string unholdable_file;
  bool FileExists(const std::string& path) const override;
};

// The system's clock, moved forward by the test at will: a wait of seconds without the seconds.
class MovableClock final : public platform::Clock {
 public:
  std::int64_t NowMs() const override { return platform::SystemClock().NowMs() + ahead_ms_; }
  void Advance(std::int64_t ms) { ahead_ms_ += ms; }

 private:
  std::atomic<std::int64_t> ahead_ms_{0};
};

class UiTest : public ::testing::Test {
 protected:
  UiTest();
  // Lets a worker held at the gate go on, so that the job can end.
  ~UiTest() override;

  // An existing file of `size` bytes under the test's folder; returns its path. `name` may name
  // subfolders with '/'.
  std::string MakeFile(const std::string& name, std::int64_t size = 100);
  // A file whose name holds a CR; returns its path. Windows allows no control character in a
  // name: there the file system of the test says that it exists.
  std::string MakeFileNamedWithCR(const std::string& name, std::int64_t size = 100);
  // An existing folder under the test's folder; returns its path. `name` as for MakeFile.
  std::string MakeFolder(const std::string& name);
  // The texts of the six value labels, in the order BrowseSource names them.
  std::vector<std::string> ValueLabels() const;
  // Waits until the job has ended and its end is shown; fails the test after a minute.
  void WaitForJobEnd();
  // A job's worker waits at `gate` before its first block until the test releases it.
  void HoldTheCopyAtItsFirstBlock();
  // A language folder of the test's own (initially empty), the only one searched.
  std::string UseLanguageFolder();
  // The same folder, holding the program's two language files.
  std::string InstallLanguageFiles();

  TempDir dir;
  UiFileSystem files{platform::SystemFileSystem()};
  Gate gate;
  ScriptedDialogs dialogs;
  model::MainForm form{dialogs};
  settings::Texts texts;
  RecordingSoundPlayer sound;
  MovableClock clock;
  ui::AppContext app{.form = form, .texts = texts, .fs = files, .clock = clock, .sound = sound};
  // After everything its job uses: destroyed (a running job stopped) first among those.
  ui::JobPresenter job{app};
  std::vector<std::string> opened_urls;
  ui::UiContext ui{.app = app,
                   .job = job,
                   .fallback_folder = {},
                   .sounds_folder = {},
                   .open_url = [this](const std::string& url) { opened_urls.push_back(url); }};
};

}  // namespace tarnbeck::testing
