// What the window shows and what the job options do when files and jobs end.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "tests/engine/engine_fixture.h"
#include "tests/support/test_files.h"

namespace tarnbeck::testing {
namespace {

// Tests of what the window shows and what the job options do as files and jobs end. Each test sets
// up sources and form options, runs a job through the fixture, and then checks the form's texts
// and visibility, the message boxes, close requests and sound plays. CaptionRecorder is attached
// as the form's observer around a job to capture the caption sequence.
class FinishFileTest : public EngineTest {};

// Records every window caption.
class CaptionRecorder final : public model::ModelObserver {
 public:
  explicit CaptionRecorder(const model::Window& window) : window_(window) {}
  void ControlChanged(const model::Control&) override {}
  // Adds a caption only when it differs from the last one kept, so repeated WindowChanged calls
  // with the same caption leave one entry.
  void WindowChanged() override {
    std::lock_guard lock(mu_);
    const std::string caption = window_.Caption();
    if (captions_.empty() || captions_.back() != caption) captions_.push_back(caption);
  }
  std::vector<std::string> captions() const {
    std::lock_guard lock(mu_);
    return captions_;
  }

 private:
  // Held by reference, so the window must outlive the recorder.
  const model::Window& window_;
  // Guards captions_ between WindowChanged and captions(), which lock it in turn.
  mutable std::mutex mu_;
  std::vector<std::string> captions_;
};

TEST_F(FinishFileTest, AJobOfSeveralFilesGoesOnPastAFileThatCannotBeCopied) {
  const std::string one = MakeSource("one.bin", 70'000, 1);
  const std::string three = MakeSource("three.bin", 80'000, 3);
  // The missing file sits between two real ones, so the job must carry on past a failure in the
  // middle.
  SetSources({"one.bin", "missing.bin", "three.bin"});
  CaptionRecorder captions(form.window);
  // The observer is detached before the local recorder leaves scope, so the form never calls into
  // a destroyed object.
  form.SetObserver(&captions);
  RunJob();
  form.SetObserver(nullptr);

  EXPECT_TRUE(SameContents(one, DestPath("one.bin")));
  EXPECT_TRUE(SameContents(three, DestPath("three.bin")));
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"The open error of a source file\r" +
                                                     source_folder + "/missing.bin"});
  // Each file sets a caption naming its source, and the caption goes back to bare "Tarnbeck" as
  // that file ends.
  EXPECT_EQ(captions.captions(),
            (std::vector<std::string>{"Tarnbeck - " + one, "Tarnbeck",
                                      "Tarnbeck - " + source_folder + "/missing.bin", "Tarnbeck",
                                      "Tarnbeck - " + three, "Tarnbeck"}));
  // The last file ended complete: the job's success text; totals are the job's.
  EXPECT_EQ(form.Pn_File.Text(), "Copied");
  // The totals cover both copied files: 70,000 + 80,000 = 150,000 bytes, and 150,000 / 1024 ≈
  // 146.48, which shows as "146.5 kb".
  EXPECT_EQ(form.V_TotalSize.Text(), "146.5 kb");
  EXPECT_EQ(form.V_IsCopied.Text(), "146.5 kb");
  EXPECT_FALSE(form.PB_File.Visible());
  EXPECT_FALSE(form.PB_Job.Visible());
  EXPECT_EQ(sound.plays, 0) << "no sound file named";
}

TEST_F(FinishFileTest, ACompletedOneFileJobIsForgottenWhenAsked) {
  const std::string source = MakeSource("a.bin", 3000);
  form.CB_DelSuccessSession.SetTicked(true);
  SetSingleSource(source);
  RunJob();
  EXPECT_EQ(form.Ed_Source.Text(), "");
  EXPECT_EQ(form.Ed_Destination.Text(), "");
  EXPECT_EQ(job.SourceList().text, "");
  // Totals of a one-file job are the file's.
  EXPECT_EQ(form.V_TotalSize.Text(), "  2.9 kb");
  EXPECT_EQ(form.V_IsCopied.Text(), "  2.9 kb");
}

TEST_F(FinishFileTest, AJobOfSeveralFilesIsNeverForgotten) {
  MakeSource("one.bin", 10);
  MakeSource("two.bin", 20);
  form.CB_DelSuccessSession.SetTicked(true);
  SetSources({"one.bin", "two.bin"});
  // The source box as it stood before the job, so the test can show it is left unchanged.
  const std::string box = form.Ed_Source.Text();
  RunJob();
  EXPECT_EQ(form.Ed_Source.Text(), box);
  EXPECT_EQ(form.Ed_Destination.Text(), dest_folder);
}

TEST_F(FinishFileTest, ExitOnEndClosesTheWindowOnlyAfterACompleteLastFile) {
  form.CB_ExitOnEnd.SetTicked(true);
  form.Ed_Sound.SetText(MakeSource("ding.wav", 10));
  SetSingleSource(MakeSource("a.bin", 1000));
  RunJob();
  EXPECT_EQ(form.window.CloseRequestCount(), 1u);
  EXPECT_EQ(sound.plays, 1);

  // The destination already holds different bytes, so b.bin is not copied. The window stays open,
  // yet the end sound still plays.
  WriteFile(DestPath("b.bin"), "other bytes");
  SetSingleSource(MakeSource("b.bin", 1000));
  RunJob();
  EXPECT_EQ(form.window.CloseRequestCount(), 1u) << "closed after a file that was not copied";
  EXPECT_EQ(sound.plays, 2);
}

TEST_F(FinishFileTest, TheFreeSpaceBoxIsShownOncePerFile) {
  // A volume with no byte free: the file is refused, and the box is not repeated by the end of
  // the job, which finishes the last file a second time.
  fs.free_space = 0;
  SetSingleSource(MakeSource("a.bin", 1000));
  RunJob();
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Not free space on destination disk"});
  EXPECT_FALSE(std::filesystem::exists(DestPath("a.bin")));
}

TEST_F(FinishFileTest, TheButtonsAreBusyDuringTheJobAndFreeAfterIt) {
  const std::string source = MakeSource("a.bin", 100'000);
  SetSingleSource(source);
  bool busy_seen = false;
  // Runs on the worker before each block, so it samples the buttons in the middle of the copy.
  fs.on_block = [&](std::int64_t) {
    busy_seen = !form.BtExit.Enabled() && !form.BtSource.Enabled() &&
                !form.BtDestination.Enabled() && form.BtStrt.Text() == "Stop" &&
                form.PB_File.Visible() && form.PB_Job.Visible();
  };
  RunJob();
  EXPECT_TRUE(busy_seen);
  EXPECT_TRUE(form.BtExit.Enabled());
  EXPECT_TRUE(form.BtSource.Enabled());
  EXPECT_TRUE(form.BtDestination.Enabled());
  EXPECT_EQ(form.BtStrt.Text(), "Start");
  EXPECT_FALSE(job.JobActive);
  EXPECT_EQ(form.V_FilePercent.Text(), "");
  EXPECT_EQ(form.V_JobPercent.Text(), "");
}

}  // namespace
}  // namespace tarnbeck::testing
