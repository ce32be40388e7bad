// A file whose source or destination goes away with its device: the job waits for it and goes
// on, or ends it as before. The losses are injected (a device cannot be pulled on demand here);
// tests/cli/lost_device_test.cc has the real share.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "tests/engine/engine_fixture.h"
#include "tests/support/test_files.h"

namespace tarnbeck::testing {
namespace {

using engine::CopyLoopEnd;
using engine::Side;
using platform::ErrorKind;

constexpr std::int64_t kMiB = std::int64_t{1} << 20;

class DeviceWaitTest : public EngineTest {
 protected:
  engine::JobDescription WaitingJob(const std::string& source, std::int64_t wait_ms) {
    engine::JobDescription job = Job({source});
    job.device_wait_ms = wait_ms;
    return job;
  }
};

// A look at the destination that fails because its file system went away says so: it is the
// destination's failure with its kind, never "another program shortened it".
TEST_F(DeviceWaitTest, AFailedLookIsTheDevicesFailureNotAChangedDestination) {
  const std::string source = MakeSource("f", 12 * kMiB);
  fs.on_block = [this](std::int64_t n) {
    if (n == 4) fs.device_gone = true;
  };
  const JobLog log = Run(Job({source}));
  ASSERT_EQ(log.files.size(), 1u);
  const engine::FileResult& file = log.files.front();
  EXPECT_FALSE(file.complete);
  EXPECT_EQ(file.loop_end, CopyLoopEnd::kDestinationFailed);
  ASSERT_TRUE(file.error.has_value());
  EXPECT_EQ(file.error->side, Side::kDestination);
  EXPECT_EQ(file.error->kind, ErrorKind::kDeviceGone);
  EXPECT_TRUE(log.waits.empty()) << "a job without a wait waited";
  EXPECT_TRUE(IsPrefixOf(DestPath("f"), source));
}

// How the job tells a lost connection (the files open again and the copy goes on) from a damaged
// sector (the files open again and the copy fails at the same place) and from a full disk.
struct FailureCase {
  const char* name;
  ErrorKind kind;
  bool source;
  int times;          // how often the same block fails
  bool zeros_before;  // the block before the failing one wrote zeros for the source's bytes
  bool complete;
  std::size_t waits;
};

class BlockFailureTest : public DeviceWaitTest,
                         public ::testing::WithParamInterface<FailureCase> {};

TEST_P(BlockFailureTest, EndsOrGoesOnAsTheFailureSays) {
  const FailureCase& c = GetParam();
  const std::string source = MakeSource("f", 6 * kMiB);
  fs.failing_block = 3;
  fs.failing_block_kind = c.kind;
  fs.failing_block_source = c.source;
  fs.failing_block_times = c.times;
  if (c.zeros_before) fs.zeros_block = fs.failing_block - 1;
  const JobLog log = Run(WaitingJob(source, 60'000));
  ASSERT_EQ(log.files.size(), 1u);
  EXPECT_EQ(log.files.front().complete, c.complete);
  EXPECT_EQ(log.waits.size(), c.waits);
  if (c.complete) {
    EXPECT_TRUE(SameContents(source, DestPath("f")));
  } else {
    ASSERT_TRUE(log.files.front().error.has_value());
    EXPECT_EQ(log.files.front().error->kind, c.kind);
    EXPECT_EQ(FileSize(DestPath("f")), 3 * kMiB);
    EXPECT_TRUE(IsPrefixOf(DestPath("f"), source));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, BlockFailureTest,
    ::testing::Values(
        FailureCase{"ConnectionLostOnce", ErrorKind::kIoError, false, 1, false, true, 1},
        FailureCase{"DeviceGoneOnce", ErrorKind::kDeviceGone, true, 1, false, true, 1},
        // What was written last before the loss is compared when the files are back.
        FailureCase{"SourceHandedZerosBeforeItsLoss", ErrorKind::kIoError, true, 1, true, true, 1},
        FailureCase{"DeviceLostWhatItHadNotWritten", ErrorKind::kDeviceGone, false, 1, true, true,
                    1},
        FailureCase{"DamagedSector", ErrorKind::kIoError, true, 100, false, false, 1},
        FailureCase{"DiskFull", ErrorKind::kDiskFull, false, 1, false, false, 0},
        FailureCase{"AccessDenied", ErrorKind::kAccessDenied, false, 1, false, false, 0}),
    [](const auto& row) { return std::string(row.param.name); });

// A source that fails may have handed over wrong bytes some way before the failure, where the
// copy's windows already reached the device: the next job compares them and copies them again.
TEST_F(DeviceWaitTest, TheNextJobComparesWhatAFailingSourceHandedOverLast) {
  const std::string source = MakeSource("f", 12 * kMiB);
  fs.zeros_block = 3;
  fs.failing_block = 8;
  fs.failing_block_kind = ErrorKind::kIoError;
  fs.failing_block_source = true;
  const JobLog failed = Run(Job({source}));
  ASSERT_EQ(failed.files.size(), 1u);
  ASSERT_FALSE(failed.files.front().complete);
  ASSERT_EQ(FileSize(DestPath("f")), 8 * kMiB);

  const JobLog next = Run(Job({source}));
  ASSERT_EQ(next.files.size(), 1u);
  EXPECT_TRUE(next.files.front().complete);
  EXPECT_TRUE(SameContents(source, DestPath("f"))) << DescribeDifference(source, DestPath("f"));
}

// The files are gone for a while: the job waits, looks again after a pause, and goes on once
// they are back, proving the prefix again as any continued file.
TEST_F(DeviceWaitTest, WaitsWhileTheFilesAreGoneAndGoesOnWhenTheyAreBack) {
  const std::string source = MakeSource("f", 6 * kMiB);
  fs.failing_block = 3;
  // Lost once, at the block that fails (the worker only).
  fs.on_block = [this, lost = false](std::int64_t n) mutable {
    if (n == 3 && !lost) fs.device_gone = lost = true;
  };
  ASSERT_EQ(Start(WaitingJob(source, 60'000)), engine::StartResult::kStarted);
  ASSERT_TRUE(recorder.WaitUntil([](const JobLog& l) { return !l.waits.empty(); }));
  const int looks = fs.volume_looks;
  // Gone for one more look at least: the first pause has passed.
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (fs.volume_looks <= looks && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  ASSERT_GT(fs.volume_looks, looks);
  EXPECT_EQ(engine.Progress().waiting, engine::Waiting::kForDestination);
  fs.device_gone = false;
  ASSERT_TRUE(WaitForEnd());
  const JobLog log = recorder.Log();
  ExpectKeepsTheEventContract(log);
  ASSERT_EQ(log.files.size(), 1u);
  EXPECT_TRUE(log.files.front().complete);
  ASSERT_EQ(log.waits_ended.size(), 1u);
  EXPECT_TRUE(log.waits_ended.front().second);
  EXPECT_EQ(log.pairs.size(), 2u);
  EXPECT_EQ(log.pairs.back().ResumeOffset, 3 * kMiB);
  EXPECT_EQ(engine.Progress().waiting, engine::Waiting::kNo);
  EXPECT_TRUE(SameContents(source, DestPath("f")));
}

// A wait creates nothing: a destination that is not back (an empty mount point) is waited for
// until the bound passes, and the file ends not complete with nothing new on the disk.
TEST_F(DeviceWaitTest, ADestinationThatIsNotBackIsNeverCreated) {
  const std::string source = MakeSource("f", 6 * kMiB);
  fs.failing_block = 3;
  // Gone with its device once the wait begins: the copy has let go of it by then, as of all of a
  // lost file system (Windows would not remove a file the copy holds).
  recorder.on_file_waiting = [path = DestPath("f")](const engine::FileWait&) {
    EXPECT_TRUE(std::filesystem::remove(FsPath(path)));
  };
  const JobLog log = Run(WaitingJob(source, 1500));
  ASSERT_EQ(log.files.size(), 1u);
  EXPECT_FALSE(log.files.front().complete);
  EXPECT_EQ(log.files.front().error->kind, ErrorKind::kDeviceGone);
  ASSERT_EQ(log.waits_ended.size(), 1u);
  EXPECT_FALSE(log.waits_ended.front().second);
  EXPECT_EQ(FileSize(DestPath("f")), -1) << "the wait created the destination";
}

// A stick pulled out between two files of a job leaves its mount point, a folder of the disk above
// it: the next file is not created there. It waits for the stick, and is copied once the stick is
// back; or, the stick not back within the bound, it ends with nothing created.
struct PulledBetweenFilesCase {
  const char* name;
  std::int64_t wait_ms;
  bool back;
};

class PulledBetweenFilesTest : public DeviceWaitTest,
                               public ::testing::WithParamInterface<PulledBetweenFilesCase> {};

TEST_P(PulledBetweenFilesTest, TheNextFileIsNeverCreatedOnTheDiskUnderThePulledStick) {
  const PulledBetweenFilesCase& c = GetParam();
  const std::string first = MakeSource("a", 2 * kMiB, 1);
  const std::string second = MakeSource("b", 2 * kMiB, 2);
  fs.other_volume_folder = dest_folder;
  recorder.on_file_ended = [this](const engine::FileResult& file) {
    if (file.item == 1) fs.other_volume = true;
  };
  engine::JobDescription job = Job({first, second});
  job.device_wait_ms = c.wait_ms;
  ASSERT_EQ(Start(job), engine::StartResult::kStarted);
  ASSERT_TRUE(recorder.WaitUntil([](const JobLog& l) { return !l.waits.empty(); }));
  EXPECT_EQ(engine.Progress().waiting, engine::Waiting::kForDestination);
  EXPECT_EQ(FileSize(DestPath("b")), -1) << "created on the disk under the stick";
  if (c.back) fs.other_volume = false;
  ASSERT_TRUE(WaitForEnd());

  const JobLog log = recorder.Log();
  ExpectKeepsTheEventContract(log);
  ASSERT_EQ(log.files.size(), 2u);
  EXPECT_TRUE(log.files[0].complete);
  ASSERT_EQ(log.waits_ended.size(), 1u);
  EXPECT_EQ(log.waits_ended.front().second, c.back);
  EXPECT_EQ(log.files[1].complete, c.back);
  if (c.back) {
    EXPECT_TRUE(SameContents(second, DestPath("b")));
  } else {
    EXPECT_EQ(log.files[1].outcome, engine::Outcome::OutcomeDestOpenError);
    ASSERT_TRUE(log.files[1].error.has_value());
    EXPECT_EQ(log.files[1].error->kind, ErrorKind::kDeviceGone);
    EXPECT_EQ(FileSize(DestPath("b")), -1) << "created on the disk under the stick";
  }
}

INSTANTIATE_TEST_SUITE_P(Sticks, PulledBetweenFilesTest,
                         ::testing::Values(PulledBetweenFilesCase{"PluggedInAgain", 60'000, true},
                                           PulledBetweenFilesCase{"NotBackInTime", 1500, false}),
                         [](const auto& row) { return std::string(row.param.name); });

// A share that went away between two files of a job: the next source does not open, and is waited
// for as one lost during its copy would be.
TEST_F(DeviceWaitTest, ASourceGoneBetweenTwoFilesIsWaitedFor) {
  const std::string first = MakeSource("a", 2 * kMiB, 1);
  const std::string second = MakeSource("b", 2 * kMiB, 2);
  recorder.on_file_ended = [this](const engine::FileResult& file) {
    if (file.item == 1) fs.device_gone = true;
  };
  engine::JobDescription job = Job({first, second});
  job.device_wait_ms = 60'000;
  ASSERT_EQ(Start(job), engine::StartResult::kStarted);
  ASSERT_TRUE(recorder.WaitUntil([](const JobLog& l) { return !l.waits.empty(); }));
  EXPECT_EQ(engine.Progress().waiting, engine::Waiting::kForSource);
  fs.device_gone = false;
  ASSERT_TRUE(WaitForEnd());

  const JobLog log = recorder.Log();
  ExpectKeepsTheEventContract(log);
  ASSERT_EQ(log.files.size(), 2u);
  EXPECT_TRUE(log.files[0].complete);
  EXPECT_TRUE(log.files[1].complete);
  EXPECT_TRUE(SameContents(second, DestPath("b")));
}

// A comparison cut off by the loss of a destination this job has not yet written: once it is back,
// a difference in it is another program's (a head mismatch), and nothing of it is cut.
TEST_F(DeviceWaitTest, ADestinationLostWhileComparedIsLeftAsItWasWhenItDiffers) {
  const std::string source = MakeSource("f", 8 * kMiB);
  std::string prefix = ReadFile(source).substr(0, 4 * kMiB);
  prefix[3 * kMiB] = static_cast<char>(prefix[3 * kMiB] ^ 1);
  WriteFile(DestPath("f"), prefix);
  fs.count_reads = true;
  fs.gone_after_bytes_read_at = 2 * kMiB;  // after the first megabyte of each file
  ASSERT_EQ(Start(WaitingJob(source, 60'000)), engine::StartResult::kStarted);
  ASSERT_TRUE(recorder.WaitUntil([](const JobLog& l) { return !l.waits.empty(); }));
  fs.device_gone = false;
  ASSERT_TRUE(WaitForEnd());

  const JobLog log = recorder.Log();
  ExpectKeepsTheEventContract(log);
  ASSERT_EQ(log.files.size(), 1u);
  EXPECT_FALSE(log.files.front().complete);
  EXPECT_EQ(log.files.front().outcome, engine::Outcome::OutcomeHeadMismatch);
  EXPECT_TRUE(ReadFile(DestPath("f")) == prefix) << "the destination was changed";
}

// A stop during a wait ends the job at once, not after the pause.
TEST_F(DeviceWaitTest, AStopDuringAWaitEndsTheJobAtOnce) {
  const std::string source = MakeSource("f", 6 * kMiB);
  fs.failing_block = 3;
  fs.on_block = [this](std::int64_t n) {
    if (n == 3) fs.device_gone = true;
  };
  ASSERT_EQ(Start(WaitingJob(source, 60'000)), engine::StartResult::kStarted);
  ASSERT_TRUE(recorder.WaitUntil([](const JobLog& l) { return !l.waits.empty(); }));
  const auto asked = std::chrono::steady_clock::now();
  engine.RequestStop();
  ASSERT_TRUE(WaitForEnd());
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - asked);
  std::printf("the stop ended the wait after %lld ms\n", static_cast<long long>(took.count()));
  // Well inside the first pause (1 s): the stop woke the wait.
  EXPECT_LT(took.count(), engine::kFirstWaitPauseMs / 2);
  const JobLog log = recorder.Log();
  ExpectKeepsTheEventContract(log);
  ASSERT_EQ(log.files.size(), 1u);
  EXPECT_EQ(log.files.front().loop_end, CopyLoopEnd::kStopped);
  EXPECT_FALSE(log.jobs_ended.front().finished);
  EXPECT_TRUE(log.messages.empty());
  EXPECT_TRUE(IsPrefixOf(DestPath("f"), source));
}

}  // namespace
}  // namespace tarnbeck::testing
