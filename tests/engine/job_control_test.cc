// Start and Stop: the destination folder question, stopping mid-copy, and stopping at random
// moments without a hang or a damaged destination.
#include "engine/job_control.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "engine/copy_worker.h"
#include "platform/clock.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/test_files.h"

namespace tarnbeck::testing {
namespace {

class JobControlTest : public EngineTest {
 protected:
  // Holds the worker before block `block` until Stop has asked it to stop: Stop then waits for
  // it, serving the window's events.
  void HoldWorkerAtBlockUntilStopped(std::int64_t block) {
    fs.on_block = [this, block](std::int64_t n) {
      if (n != block) return;
      at_gate = true;
      while (dialogs.served == 0) std::this_thread::yield();
    };
  }
  void WaitForWorkerAtGate() {
    while (!at_gate) std::this_thread::yield();
  }
  std::atomic<bool> at_gate{false};
};

TEST_F(JobControlTest, AMissingDestinationFolderIsCreatedWhenTheUserSaysYes) {
  const std::string source = MakeSource("a.bin", 1000);
  SetSingleSource(source);
  const std::string folder = dir.Path("new");
  SetDestination(folder);
  dialogs.answer_yes = true;
  RunJob();
  ASSERT_FALSE(dialogs.Messages().empty());
  const ShownMessage question = dialogs.Messages().front();
  EXPECT_EQ(question.kind, model::MessageKind::kYesNo);
  EXPECT_EQ(question.text, "Destination directory\r" + folder + "\rnot exist. Create it?");
  EXPECT_TRUE(SameContents(source, folder + "/a.bin"));
}

TEST_F(JobControlTest, RefusedStartsStartNothing) {
  SetSingleSource(MakeSource("a.bin", 1000));
  const std::string file_in_the_way = MakeSource("file", 1);
  struct Case {
    const char* what;
    std::string folder;
    bool yes;
    std::string last_message;
  };
  const Case cases[] = {
      {"answered No", dir.Path("new"), false,
       "Destination directory\r" + dir.Path("new") + "\rnot exist. Create it?"},
      {"parent missing", dir.Path("no/new"), true,
       "Cannot create directory\r" + dir.Path("no/new")},
      {"a file of that name", file_in_the_way, true, "Cannot create directory\r" + file_in_the_way},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetDestination(c.folder);
    dialogs.answer_yes = c.yes;
    Click();
    EXPECT_FALSE(job.JobActive);
    EXPECT_FALSE(job.CopyRunning);
    EXPECT_EQ(MessageTexts().back(), c.last_message);
    EXPECT_EQ(dialogs.Messages().back().kind,
              c.yes ? model::MessageKind::kPlainOk : model::MessageKind::kYesNo);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.Path("new")));
  EXPECT_EQ(sound.plays, 0);
}

TEST_F(JobControlTest, StopMidCopyKeepsThePrefixAndTheNextStartFinishesIt) {
  const std::string source = MakeSource("a.bin", 4 << 20);
  SetSingleSource(source);
  form.Ed_Sound.SetText(source);  // any existing file: the sound plays
  HoldWorkerAtBlockUntilStopped(10);
  Click();
  WaitForWorkerAtGate();
  Click();  // Stop

  EXPECT_FALSE(job.JobActive);
  EXPECT_FALSE(job.CopyRunning);
  EXPECT_EQ(job.LoopEnd, engine::CopyLoopEnd::kStopped);
  EXPECT_FALSE(job.FileComplete);
  EXPECT_EQ(form.Pn_File.Text(), "Not copied");
  EXPECT_EQ(form.Pn_File.Background(), model::Colour(model::kRed));
  EXPECT_EQ(form.BtStrt.Text(), "Start");
  EXPECT_TRUE(form.BtExit.Enabled());
  EXPECT_TRUE(form.BtSource.Enabled());
  EXPECT_EQ(sound.plays, 1);
  EXPECT_EQ(FileSize(DestPath("a.bin")), 11 * 65536) << "one block after the stop at most";
  EXPECT_TRUE(IsPrefixOf(DestPath("a.bin"), source));

  fs.on_block = nullptr;
  RunJob();
  EXPECT_EQ(job.ResumeOffset, 11 * 65536);
  EXPECT_TRUE(SameContents(source, DestPath("a.bin")));
  EXPECT_EQ(sound.plays, 2);
}

// Stop waits for the worker while serving the window's events, so a second click (a double
// click on Stop) or a close can arrive inside that wait. Neither may start anything, join the
// worker twice or leave the job half stopped.
TEST_F(JobControlTest, AClickOrACloseInsideTheStopsWaitChangesNothing) {
  const std::string source = MakeSource("a.bin", 2 << 20);
  SetSingleSource(source);
  for (const bool close : {false, true}) {
    SCOPED_TRACE(close ? "a close" : "a second click");
    std::filesystem::remove(DestPath("a.bin"));
    at_gate = false;
    dialogs.served = 0;
    fs.blocks = 0;
    HoldWorkerAtBlockUntilStopped(10);
    int arrived = 0;
    dialogs.on_serve = [&] {
      if (arrived++ > 0) return;
      if (close) {
        engine::EndRunningJob(ctx);
      } else {
        engine::StartStopClick(ctx);
      }
    };
    Click();
    WaitForWorkerAtGate();
    Click();  // Stop
    dialogs.on_serve = nullptr;

    EXPECT_GE(arrived, 1);
    EXPECT_FALSE(job.JobActive);
    EXPECT_FALSE(job.CopyRunning);
    EXPECT_FALSE(job.CopyWorker.joinable()) << "a second job was started";
    EXPECT_FALSE(job.SourceHandle || job.DestHandle) << "files left open";
    EXPECT_EQ(form.BtStrt.Text(), "Start");
    EXPECT_TRUE(IsPrefixOf(DestPath("a.bin"), source));
    EXPECT_LT(FileSize(DestPath("a.bin")), 2 << 20);
  }
}

// The sound of a Stop plays aside: the window's thread goes on at once, and a second sound is
// not begun while the first still plays.
TEST_F(JobControlTest, StopDoesNotWaitForItsSound) {
  const std::string source = MakeSource("a.bin", 2 << 20);
  SetSingleSource(source);
  form.Ed_Sound.SetText(source);  // any existing file: the sound plays
  HoldWorkerAtBlockUntilStopped(10);
  sound.hold = true;  // a long sound
  Click();
  WaitForWorkerAtGate();
  engine::StartStopClick(ctx);  // Stop: returns while the sound plays
  EXPECT_EQ(form.BtStrt.Text(), "Start");
  EXPECT_TRUE(job.SoundPlaying);
  engine::PlayNotificationSoundAside(ctx);  // the play button meanwhile
  sound.hold = false;
  job.SoundThread.join();
  EXPECT_FALSE(job.SoundPlaying);
  EXPECT_EQ(sound.plays, 1);
}

TEST_F(JobControlTest, StopDuringALaterFileLeavesTheOthersAsTheyAre) {
  const std::string one = MakeSource("one.bin", 100'000, 1);
  const std::string two = MakeSource("two.bin", 2 << 20, 2);
  MakeSource("three.bin", 100'000, 3);
  SetSources({"one.bin", "two.bin", "three.bin"});
  const std::int64_t blocks_of_one = 2;  // 100,000 bytes: two blocks
  HoldWorkerAtBlockUntilStopped(blocks_of_one + 5);
  Click();
  WaitForWorkerAtGate();
  Click();
  EXPECT_TRUE(SameContents(one, DestPath("one.bin")));
  EXPECT_TRUE(IsPrefixOf(DestPath("two.bin"), two));
  EXPECT_LT(FileSize(DestPath("two.bin")), 2 << 20);
  EXPECT_FALSE(std::filesystem::exists(DestPath("three.bin")));
}

TEST_F(JobControlTest, StoppingAtRandomMomentsNeverHangsNorDamagesTheDestination) {
  const std::string source = MakeSource("a.bin", 8 << 20);
  SetSingleSource(source);
  form.Ed_Sound.SetText(source);
  std::mt19937 random(20261213);
  std::uniform_int_distribution<int> spins(0, 20'000);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    std::filesystem::remove(DestPath("a.bin"));
    const int plays_before = sound.plays;
    Click();
    ASSERT_TRUE(job.CopyWorker.joinable());
    for (int i = spins(random); i > 0; --i) std::this_thread::yield();
    Click();
    // The job may have ended first, and the click started another.
    const bool started_again = job.CopyWorker.joinable();
    if (started_again) WaitForJobEnd();

    EXPECT_FALSE(job.JobActive);
    EXPECT_FALSE(job.CopyRunning);
    EXPECT_FALSE(job.SourceHandle) << "files left open";
    EXPECT_FALSE(job.DestHandle) << "files left open";
    EXPECT_FALSE(job.StatisticsThread.joinable());
    EXPECT_EQ(form.BtStrt.Text(), "Start");
    EXPECT_TRUE(form.BtExit.Enabled());
    // Stopped before its destination was created, or a prefix of the source, or complete.
    if (std::filesystem::exists(DestPath("a.bin"))) {
      EXPECT_TRUE(IsPrefixOf(DestPath("a.bin"), source));
    }
    if (job.FileComplete) {
      EXPECT_TRUE(SameContents(source, DestPath("a.bin")));
    }
    EXPECT_EQ(sound.plays, plays_before + (started_again ? 2 : 1))
        << "the sound plays once a job, by Stop or by the job's end";
  }
}

TEST_F(JobControlTest, AStartWhileTheLastJobIsStillEndingWaitsForIt) {
  // The first job's worker plays its end sound while the user clicks Start again; the sound lasts
  // until the click is seen waiting (or a generous fallback passes).
  struct SlowSound final : platform::SoundPlayer {
    SlowSound(const FaultyFileSystem& f, const ScriptedDialogs& d) : fs(f), dialogs(d) {}
    void PlayToEnd(const std::string&) override {
      if (++plays > 1) return;
      playing = true;
      const std::int64_t blocks_before = fs.blocks;
      const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (dialogs.served == 0 && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::yield();
      }
      blocks_during_sound = fs.blocks - blocks_before;
    }
    const FaultyFileSystem& fs;
    const ScriptedDialogs& dialogs;
    std::atomic<int> plays{0};
    std::atomic<bool> playing{false};
    std::atomic<std::int64_t> blocks_during_sound{-1};
  } slow_sound(fs, dialogs);
  engine::JobContext slow_ctx{.form = form,
                              .job = job,
                              .texts = texts,
                              .fs = fs,
                              .clock = platform::SystemClock(),
                              .sound = slow_sound};

  form.Ed_Sound.SetText(MakeSource("ding.wav", 10));
  const std::string source = MakeSource("a.bin", 1 << 20);
  SetSingleSource(source);
  engine::StartStopClick(slow_ctx);
  while (!slow_sound.playing) std::this_thread::yield();
  std::filesystem::remove(DestPath("a.bin"));
  engine::StartStopClick(slow_ctx);  // Start again: waits for the first worker to end

  EXPECT_GT(dialogs.served, 0) << "the second Start did not wait for the first worker";
  EXPECT_EQ(slow_sound.blocks_during_sound, 0) << "two workers copied at once";
  ASSERT_TRUE(engine::WaitForCopyWorker(slow_ctx, 60'000));
  engine::JoinCopyWorker(slow_ctx);
  EXPECT_TRUE(SameContents(source, DestPath("a.bin")));
}

}  // namespace
}  // namespace tarnbeck::testing
