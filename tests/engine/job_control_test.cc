// Starting and stopping jobs: the destination folder question, a Start while a job runs, stopping
// mid-copy, and stopping at random moments without a hang or a damaged destination.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/copy_engine.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/test_files.h"

namespace tarnbeck::testing {
namespace {

using engine::CopyLoopEnd;
using engine::kTransferBytes;
using engine::Outcome;
using engine::StartResult;
using platform::ErrorKind;

class JobControlTest : public EngineTest {};

TEST_F(JobControlTest, AMissingDestinationFolderIsCreatedOnlyWhenTheAnswerIsYes) {
  const std::string source = MakeSource("a.bin", 1000);
  const std::string file_in_the_way = MakeSource("file", 1);
  struct Case {
    const char* what;
    std::string folder;
    bool yes;
    StartResult result;
    std::optional<ErrorKind> not_created;  // the folder could not be created, and why
  };
  const Case cases[] = {
      {"answered Yes", dir.Path("new"), true, StartResult::kStarted, std::nullopt},
      {"answered No", dir.Path("refused"), false, StartResult::kRefused, std::nullopt},
      {"parent missing", dir.Path("no/new"), true, StartResult::kRefused, ErrorKind::kNotFound},
      {"a file of that name", file_in_the_way, true, StartResult::kRefused,
       ErrorKind::kAlreadyExists},
      // No folder named: nothing is written anywhere (the current folder included).
      {"no folder named", "", true, StartResult::kRefused, ErrorKind::kNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    recorder.Clear();
    recorder.create_folder = c.yes;
    engine::JobDescription job = Job({source});
    job.destination_folder = c.folder;
    ASSERT_EQ(Start(job), c.result);
    ASSERT_TRUE(WaitForEnd());
    const JobLog log = recorder.Log();
    EXPECT_EQ(log.questions, std::vector<std::string>{c.folder});
    if (c.not_created) {
      ASSERT_EQ(log.folders_not_created.size(), 1u);
      EXPECT_EQ(log.folders_not_created.front().first, c.folder);
      EXPECT_EQ(log.folders_not_created.front().second, *c.not_created);
    } else {
      EXPECT_TRUE(log.folders_not_created.empty());
    }
    if (c.result == StartResult::kStarted) {
      ExpectKeepsTheEventContract(log);
      EXPECT_TRUE(SameContents(source, c.folder + platform::kPathSeparator + "a.bin"));
    } else {
      EXPECT_FALSE(engine.Running());
      EXPECT_TRUE(log.sequence.empty()) << "a refused job reported events";
    }
  }
  EXPECT_FALSE(std::filesystem::exists(dir.Path("refused")));
  EXPECT_FALSE(std::filesystem::exists(dir.Path("no")));
  EXPECT_TRUE(std::filesystem::is_regular_file(file_in_the_way));
  EXPECT_FALSE(std::filesystem::exists("a.bin"));
}

TEST_F(JobControlTest, AStartWhileAJobCopiesIsBusyAndAsksNothing) {
  const std::string source = MakeSource("a.bin", 3 * kTransferBytes);
  HoldAtBlock(1);
  ASSERT_EQ(Start(Job({source})), StartResult::kStarted);
  ASSERT_TRUE(gate.WaitForArrival());
  EXPECT_TRUE(engine.Running());
  engine::JobDescription second = Job({MakeSource("b.bin", 10)});
  second.destination_folder = dir.Path("missing");
  EXPECT_EQ(Start(second), StartResult::kBusy);
  gate.Release();
  ASSERT_TRUE(WaitForEnd());

  const JobLog log = recorder.Log();
  ExpectKeepsTheEventContract(log);
  EXPECT_TRUE(log.questions.empty());
  EXPECT_TRUE(SameContents(source, DestPath("a.bin")));
  EXPECT_FALSE(std::filesystem::exists(dir.Path("missing")));
  EXPECT_FALSE(engine.Running());
}

TEST_F(JobControlTest, StopMidCopyKeepsAPrefixAndTheNextJobCompletesIt) {
  const std::string source = MakeSource("a.bin", 6 * kTransferBytes);
  HoldAtBlock(2);
  ASSERT_EQ(Start(Job({source})), StartResult::kStarted);
  ASSERT_TRUE(gate.WaitForArrival());
  engine.RequestStop();
  gate.Release();
  ASSERT_TRUE(WaitForEnd());
  EXPECT_FALSE(engine.Running());

  const JobLog log = recorder.Log();
  ExpectKeepsTheEventContract(log);
  ASSERT_EQ(log.files.size(), 1u);
  EXPECT_EQ(log.files.front().loop_end, CopyLoopEnd::kStopped);
  EXPECT_FALSE(log.files.front().complete);
  EXPECT_FALSE(log.files.front().error.has_value());
  EXPECT_EQ(log.files.front().FilePosition, 3 * kTransferBytes);
  EXPECT_FALSE(log.jobs_ended.front().finished);
  EXPECT_TRUE(log.messages.empty());
  EXPECT_EQ(FileSize(DestPath("a.bin")), 3 * kTransferBytes) << "one block after the stop at most";
  EXPECT_TRUE(IsPrefixOf(DestPath("a.bin"), source));

  fs.on_block = nullptr;
  const JobLog next = Run(Job({source}));
  ASSERT_EQ(next.pairs.size(), 1u);
  EXPECT_EQ(next.pairs.front().ResumeOffset, 3 * kTransferBytes);
  ASSERT_EQ(next.files.size(), 1u);
  EXPECT_TRUE(next.files.front().complete);
  EXPECT_TRUE(SameContents(source, DestPath("a.bin")));
}

TEST_F(JobControlTest, StopDuringALaterFileLeavesTheOthersAsTheyAre) {
  const std::string one = MakeSource("one.bin", 100'000, 1);
  const std::string two = MakeSource("two.bin", 4 * kTransferBytes, 2);
  const std::string three = MakeSource("three.bin", 100'000, 3);
  HoldAtBlock(4);  // one.bin moves in two blocks (its bytes, then its end); two.bin is at 2 MiB
  ASSERT_EQ(Start(Job({one, two, three})), StartResult::kStarted);
  ASSERT_TRUE(gate.WaitForArrival());
  engine.RequestStop();
  gate.Release();
  ASSERT_TRUE(WaitForEnd());

  const JobLog log = recorder.Log();
  ExpectKeepsTheEventContract(log);
  EXPECT_EQ(log.sequence,
            (std::vector<std::string>{"JobBegun", "FileBegun 1", "FilePairOpened 1", "FileEnded 1",
                                      // The first (small) file goes to the device before the
                                      // second's long copy.
                                      "FileBegun 2", "FilePairOpened 2", "FilesDurable",
                                      "FileEnded 2", "JobEnded"}));
  ASSERT_EQ(log.files.size(), 2u);
  EXPECT_TRUE(log.files[0].complete);
  EXPECT_EQ(log.files[1].loop_end, CopyLoopEnd::kStopped);
  EXPECT_FALSE(log.jobs_ended.front().finished);
  EXPECT_EQ(log.jobs_ended.front().items_complete, 1);
  EXPECT_TRUE(SameContents(one, DestPath("one.bin")));
  EXPECT_EQ(FileSize(DestPath("two.bin")), 3 * kTransferBytes);
  EXPECT_TRUE(IsPrefixOf(DestPath("two.bin"), two));
  EXPECT_FALSE(std::filesystem::exists(DestPath("three.bin")));
}

// A stop asked for while a file is under way ends the job after that file, whatever became of it,
// without a message for it.
TEST_F(JobControlTest, AFileEndedByAStopHasNoMessage) {
  const std::string source = MakeSource("a.bin", 3 * kTransferBytes);
  const std::string other = MakeSource("b.bin", 1000);
  enum class StopAt { kOpen, kSecondBlock, kFileEnded };
  struct Case {
    const char* what;
    StopAt stop_at;
    std::string dest_bytes;
    std::int64_t failing_read_after_blocks;
    Outcome outcome;
    CopyLoopEnd loop_end;
  };
  const Case cases[] = {
      // The stop comes before the destination is compared: the comparison ends at once.
      {"a destination to compare", StopAt::kOpen, "other bytes", -1, Outcome::OutcomeCopy,
       CopyLoopEnd::kStopped},
      {"a read that fails", StopAt::kSecondBlock, "", 1, Outcome::OutcomeCopy,
       CopyLoopEnd::kSourceFailed},
      // The stop comes while the file's end is being reported: its message is not asked for.
      {"a difference reported as the stop comes", StopAt::kFileEnded, "other bytes", -1,
       Outcome::OutcomeHeadMismatch, CopyLoopEnd::kNotRun},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    recorder.Clear();
    WriteFile(DestPath("a.bin"), c.dest_bytes);
    HoldAtBlock(1);
    fs.on_open_source = nullptr;
    recorder.on_file_ended = nullptr;
    if (c.stop_at != StopAt::kSecondBlock) fs.on_block = nullptr;
    if (c.stop_at == StopAt::kOpen) fs.on_open_source = [this] { gate.Arrive(); };
    if (c.stop_at == StopAt::kFileEnded) {
      recorder.on_file_ended = [this](const engine::FileResult&) { engine.RequestStop(); };
    }
    fs.failing_read_after_blocks = c.failing_read_after_blocks;
    ASSERT_EQ(Start(Job({source, other})), StartResult::kStarted);
    if (c.stop_at != StopAt::kFileEnded) {
      ASSERT_TRUE(gate.WaitForArrival());
      engine.RequestStop();
      gate.Release();
    }
    ASSERT_TRUE(WaitForEnd());

    const JobLog log = recorder.Log();
    ExpectKeepsTheEventContract(log);
    ASSERT_EQ(log.files.size(), 1u);
    EXPECT_EQ(log.files.front().outcome, c.outcome);
    EXPECT_EQ(log.files.front().loop_end, c.loop_end);
    EXPECT_TRUE(log.messages.empty());
    EXPECT_FALSE(log.jobs_ended.front().finished);
    EXPECT_FALSE(std::filesystem::exists(DestPath("b.bin")));
  }
}

TEST_F(JobControlTest, StoppingAtRandomMomentsNeverHangsNorDamagesTheDestination) {
  const std::string source = MakeSource("a.bin", 16 * kTransferBytes);
  std::mt19937 random(20261213);
  std::uniform_int_distribution<int> spins(0, 20'000);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    std::filesystem::remove(DestPath("a.bin"));
    recorder.Clear();
    ASSERT_EQ(Start(Job({source})), StartResult::kStarted);
    for (int i = spins(random); i > 0; --i) std::this_thread::yield();
    engine.RequestStop();
    ASSERT_TRUE(WaitForEnd()) << "the job did not end after a stop";
    EXPECT_FALSE(engine.Running());

    const JobLog log = recorder.Log();
    ExpectKeepsTheEventContract(log);
    // Stopped before its destination was created, or a prefix of the source, or complete.
    if (std::filesystem::exists(DestPath("a.bin"))) {
      EXPECT_TRUE(IsPrefixOf(DestPath("a.bin"), source));
    }
    if (!log.files.empty() && log.files.back().complete) {
      EXPECT_TRUE(SameContents(source, DestPath("a.bin")));
    }
    if (!log.files.empty()) {
      EXPECT_EQ(log.files.back().FilePosition,
                std::max<std::int64_t>(0, FileSize(DestPath("a.bin"))));
    }
  }
}

// The user starts the next job while the last one still reports its end (its JobEnded plays a
// sound, say). The new job begins once the last one's thread has returned, never beside it, and
// the caller does not wait for that.
TEST_F(JobControlTest, AStartWhileTheLastJobReportsItsEndBeginsAfterIt) {
  const std::string first = MakeSource("a.bin", kTransferBytes + 1, 1);
  const std::string second = MakeSource("b.bin", kTransferBytes + 2, 2);
  std::atomic<int> ends{0};
  std::atomic<bool> began_beside{false};
  recorder.on_job_ended = [&](const engine::JobResult&) {
    if (ends++ > 0) return;
    gate.Arrive();  // until the next job has been started
    // A job that did not wait would report its beginning at once; this end lasts a little
    // longer to give it the chance.
    began_beside = recorder.WaitUntil([](const JobLog& log) { return log.jobs_begun.size() > 1; },
                                      std::chrono::milliseconds(250));
  };
  ASSERT_EQ(Start(Job({first})), StartResult::kStarted);
  ASSERT_TRUE(gate.WaitForArrival());
  EXPECT_FALSE(engine.Running());
  ASSERT_EQ(Start(Job({second})), StartResult::kStarted);
  EXPECT_TRUE(engine.Running());
  EXPECT_FALSE(engine.Wait(0)) << "the new job counts as ended";
  gate.Release();
  ASSERT_TRUE(WaitForEnd());

  const JobLog log = recorder.Log();
  EXPECT_FALSE(began_beside) << "two jobs ran at once";
  EXPECT_EQ(log.overlapping_events, 0);
  ASSERT_EQ(log.jobs_ended.size(), 2u) << "Wait returned before the new job ended";
  EXPECT_TRUE(log.jobs_ended[0].finished);
  EXPECT_TRUE(log.jobs_ended[1].finished);
  EXPECT_TRUE(SameContents(first, DestPath("a.bin")));
  EXPECT_TRUE(SameContents(second, DestPath("b.bin")));
}

// Destroying the engine stops its job and waits for it.
TEST_F(JobControlTest, DestroyingTheEngineEndsItsJob) {
  const std::string source = MakeSource("a.bin", 16 * kTransferBytes);
  HoldAtBlock(1);
  {
    engine::CopyEngine local;
    ASSERT_EQ(local.Start(Job({source}), Services()), StartResult::kStarted);
    ASSERT_TRUE(gate.WaitForArrival());
    gate.Release();
  }
  const JobLog log = recorder.Log();
  ExpectKeepsTheEventContract(log);
  EXPECT_TRUE(IsPrefixOf(DestPath("a.bin"), source));
}

// Start, stop and wait, again and again: every job ends, is waited for, and leaves a prefix of its
// source (stopped) or the whole of it (finished). The threads' start and end, the stop and the
// wait are what would hang on a system whose thread primitives do not hold.
TEST_F(JobControlTest, StartStopAndWaitHoldEveryTime) {
  const std::string source = MakeSource("a.bin", 2 * kTransferBytes + 100);
  const std::string destination = DestPath("a.bin");
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    recorder.Clear();
    if (std::filesystem::exists(destination)) {
      ASSERT_TRUE(fs.RemoveFile(destination).ok());
    }
    ASSERT_EQ(Start(Job({source})), StartResult::kStarted);
    const bool stopped = round % 2 == 0;
    if (stopped) engine.RequestStop();
    ASSERT_TRUE(WaitForEnd()) << "the job did not end";
    EXPECT_FALSE(engine.Running());
    const JobLog log = recorder.Log();
    ASSERT_EQ(log.jobs_ended.size(), 1u);
    if (stopped) {  // a stop before the file began leaves none
      EXPECT_TRUE(!std::filesystem::exists(destination) || IsPrefixOf(destination, source));
    } else {
      EXPECT_TRUE(log.jobs_ended.front().finished);
      EXPECT_TRUE(SameContents(source, destination));
    }
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace
}  // namespace tarnbeck::testing
