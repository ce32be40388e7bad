// What a job tells its front end, and in which order: the events of the worker, the messages it
// asks for, and the progress from the job's statistics thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/copy_engine.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/test_files.h"

namespace tarnbeck::testing {
namespace {

using engine::CopyLoopEnd;
using engine::Outcome;

class JobEventsTest : public EngineTest {};

TEST_F(JobEventsTest, TheEventsOfAJobComeInOrderAndProgressOnlyWhileAFileIsUnderWay) {
  const std::string one = MakeSource("one.bin", 1000, 1);
  const std::string differs = MakeSource("differs.bin", 1000, 2);
  WriteFile(DestPath("differs.bin"), RandomBytes(500, 9));
  const std::string missing = SourcePath("missing.bin");
  const std::string four = MakeSource("four.bin", 3000, 4);
  WriteFile(DestPath("four.bin"), ReadFile(four).substr(0, 1000));
  // The front end takes a while over the beginning of the first file; a statistics pass made
  // meanwhile would come too early. (None must come: this waits only to give it the chance.)
  recorder.on_file_begun = [this](const engine::FileBegin& begin) {
    if (begin.item != 1) return;
    EXPECT_FALSE(recorder.WaitUntil([](const JobLog& log) { return !log.progress.empty(); },
                                    std::chrono::milliseconds(250)))
        << "Progress while the file was being begun";
  };
  // Each copied file is held until a Progress event has named it.
  fs.on_block = [this](std::int64_t) {
    const int item = recorder.Log().files_begun.back().item;
    EXPECT_TRUE(recorder.WaitUntil([item](const JobLog& log) {
      return std::ranges::any_of(
          log.progress, [item](const engine::ProgressSnapshot& p) { return p.item == item; });
    })) << "no progress for item "
        << item;
  };

  const JobLog log = Run(Job({one, differs, missing, four}));
  // clang-format off
  EXPECT_EQ(log.sequence, (std::vector<std::string>{
      "JobBegun",
      "FileBegun 1", "FilePairOpened 1", "FileEnded 1",
      "FileBegun 2", "FilePairOpened 2", "FileEnded 2", "FileMessage 2",
      "FileBegun 3", "FileEnded 3", "FileMessage 3",
      "FileBegun 4", "FilePairOpened 4", "FileEnded 4",
      // The small files copied whole go to the device together, before the job ends.
      "FilesDurable",
      "JobEnded"}));
  // clang-format on
  ASSERT_EQ(log.jobs_begun.size(), 1u);
  EXPECT_EQ(log.jobs_begun.front().item_count, 4);
  EXPECT_EQ(log.jobs_begun.front().JobTotalBytes, 1000 + 1000 + 3000);
  EXPECT_EQ(log.jobs_begun.front().JobPresentBytes, 500 + 1000);

  ASSERT_EQ(log.files_begun.size(), 4u);
  EXPECT_EQ(log.files_begun[3].item, 4);
  EXPECT_EQ(log.files_begun[3].source, four);
  EXPECT_EQ(log.files_begun[3].destination, DestPath("four.bin"));
  ASSERT_EQ(log.pairs.size(), 3u);
  EXPECT_EQ(log.pairs[1].outcome, Outcome::OutcomeHeadMismatch);
  EXPECT_EQ(log.pairs[2].item, 4);
  EXPECT_EQ(log.pairs[2].outcome, Outcome::OutcomeCopy);
  EXPECT_EQ(log.pairs[2].FileTotalBytes, 3000);
  EXPECT_EQ(log.pairs[2].FilePresentBytes, 1000);
  EXPECT_EQ(log.pairs[2].ResumeOffset, 1000);
  ASSERT_EQ(log.messages.size(), 2u);
  EXPECT_EQ(log.messages[0].outcome, Outcome::OutcomeHeadMismatch);
  EXPECT_EQ(log.messages[1].outcome, Outcome::OutcomeSourceOpenError);
  EXPECT_EQ(log.messages[1].source, missing);
  ASSERT_EQ(log.files.size(), 4u);
  EXPECT_EQ(log.files[3].loop_end, CopyLoopEnd::kEndOfSource);
  EXPECT_EQ(log.files[3].FileTotalBytes, 3000);
  EXPECT_EQ(log.files[3].FilePosition, 3000);
  const engine::JobResult& end = log.jobs_ended.front();
  EXPECT_TRUE(end.finished);
  ASSERT_TRUE(end.last_file.has_value());
  EXPECT_EQ(end.last_file->source, four);
  EXPECT_TRUE(end.last_file->complete);

  // One statistics thread for the whole job, beside the worker.
  EXPECT_EQ(log.progress_threads.size(), 1u);
  EXPECT_EQ(log.progress_outside_files, 0);
  const engine::ProgressSnapshot last = engine.Progress();
  EXPECT_FALSE(last.running);
  EXPECT_EQ(last.item_count, 4);
  EXPECT_EQ(last.item, 4);
  EXPECT_EQ(last.FilePosition, 3000);
}

}  // namespace
}  // namespace tarnbeck::testing
