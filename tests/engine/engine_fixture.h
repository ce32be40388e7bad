// A whole engine over real files in a fresh folder: the window model, a scripted dialog service,
// a sound player that counts, and the system's file system behind a wrapper that can inject the
// faults reality cannot produce on demand.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/job_context.h"
#include "engine/job_state.h"
#include "engine/texts.h"
#include "platform/file_system.h"
#include "platform/sound_player.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/temp_dir.h"
#include "ui/model/main_form.h"

namespace tarnbeck::testing {

class CountingSoundPlayer final : public platform::SoundPlayer {
 public:
  void PlayToEnd(const std::string&) override {
    ++plays;
    while (hold) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::atomic<int> plays{0};
  // While set, a sound that has begun goes on playing: a long sound.
  std::atomic<bool> hold{false};
};

// The system's file system with switchable faults; all off by default.
class FaultyFileSystem final : public platform::FileSystemWrapper {
 public:
  using FileSystemWrapper::FileSystemWrapper;

  platform::BlockCounts CopyBlock(platform::File& source, platform::File& destination,
                                  std::span<std::byte> buffer) const override;
  std::optional<std::int64_t> FreeSpace(const std::string& folder) const override;
  platform::Result<std::string> ReadWholeFile(const std::string& path,
                                              std::int64_t max_bytes) const override;

  // The destination takes no more than this many bytes in all; later blocks fall short.
  std::atomic<std::int64_t> write_limit{-1};
  // Every block read fails once this many blocks were copied.
  std::atomic<std::int64_t> failing_read_after_blocks{-1};
  // This whole file (a list file, say) cannot be read. Set it before other threads run.
  std::string unreadable_whole_file;
  // Free space that cannot be determined.
  std::atomic<bool> free_space_unknown{false};
  // Free space as reported, instead of the real one.
  std::atomic<std::int64_t> free_space{-1};
  // Called on the worker before each block with the count of blocks copied so far. Set it before
  // the job starts.
  std::function<void(std::int64_t)> on_block;

  mutable std::atomic<std::int64_t> blocks{0};
  mutable std::atomic<std::int64_t> written{0};
};

class EngineTest : public ::testing::Test {
 protected:
  EngineTest();
  // Ends a job still running, while everything its threads use is alive.
  ~EngineTest() override;

  // A source file of `size` pseudo-random bytes in the source folder; returns its path.
  std::string MakeSource(const std::string& name, std::int64_t size, std::uint32_t seed = 7);
  // The destination of a source file name in the destination folder.
  std::string DestPath(const std::string& name) const;

  // Sets the job as the source box and the destination box would hold it.
  void SetSingleSource(const std::string& path);
  void SetSources(const std::vector<std::string>& names);  // names in the source folder
  void SetDestination(const std::string& folder);

  // Clicks Start and waits until the worker has ended; the job must start.
  void RunJob();
  // Clicks Start/Stop once; returns once a sound the click started has ended.
  void Click();
  // Waits for the running worker to end.
  void WaitForJobEnd();

  // Texts of the message boxes shown so far.
  std::vector<std::string> MessageTexts() const;

  TempDir dir;
  std::string source_folder;
  std::string dest_folder;
  ScriptedDialogs dialogs;
  model::MainForm form{dialogs};
  engine::Texts texts;
  CountingSoundPlayer sound;
  FaultyFileSystem fs{platform::SystemFileSystem()};
  engine::JobState job;
  engine::JobContext ctx;
};

}  // namespace tarnbeck::testing
