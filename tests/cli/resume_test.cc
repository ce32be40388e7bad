// Resuming for real: tarnbeck-cli killed or stopped by a signal part way through a large file,
// then run again until the copy is whole.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "tests/cli/cli_harness.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_files.h"

namespace tarnbeck::testing {
namespace {

namespace fs = std::filesystem;

// Large enough that a copy takes a while even at several GB/s, so that the watch of the
// destination's size catches it part way.
constexpr std::int64_t kSourceSize = std::int64_t{1536} << 20;

class CliResumeTest : public ::testing::Test {
 protected:
  // The source is written once for all tests of this suite that run in one process.
  static void SetUpTestSuite() {
    source_dir_ = new TempDir;
    WriteRandomFile(Source(), kSourceSize, 31);
  }
  static void TearDownTestSuite() {
    delete source_dir_;
    source_dir_ = nullptr;
  }
  static std::string Source() { return source_dir_->Path("source"); }

  CliResumeTest() { fs::create_directory(folder_); }

  struct Stop {
    int signal;
    double fraction;  // of the source, when the signal is sent
  };

  // Runs tarnbeck-cli and sends `stop.signal` once the destination holds `stop.fraction` of
  // the source, and at least one byte more than `previous_size` (the size the last run left),
  // so that the signal reaches this run while it copies. Returns true when the signal ended the
  // run part way; false when the run had completed by then (it is checked as a completed run).
  bool RunAndStop(const Stop& stop, std::int64_t& previous_size) {
    const std::int64_t target =
        std::max(static_cast<std::int64_t>(stop.fraction * kSourceSize), previous_size + 1);
    SCOPED_TRACE("signal " + std::to_string(stop.signal) + " at " + std::to_string(target));
    const std::unique_ptr<ChildProcess> cli = StartCli({Source(), folder_});
    const SizeWatch watch = WaitForSize(*cli, destination_, target);
    cli->Signal(stop.signal);
    const ExitStatus status = cli->Wait();
    const std::string err = cli->Stderr();
    const std::int64_t size = FileSize(destination_);

    EXPECT_TRUE(watch.smallest < 0 || watch.smallest >= previous_size)
        << "the destination shrank to " << watch.smallest << " from " << previous_size;
    EXPECT_GE(size, previous_size);
    EXPECT_TRUE(IsPrefixOf(destination_, Source())) << "not a prefix at " << size;
    previous_size = size;

    if (status.Exited(0)) {
      std::cout << "note: the run completed before the signal " << stop.signal << " at " << target
                << " bytes\n";
      EXPECT_EQ(err, FileLine(true, Source(), destination_));
      EXPECT_EQ(size, kSourceSize);
      return false;
    }
    std::cout << "signal " << stop.signal << " sent at " << watch.size << " bytes; the run left "
              << size << " of " << kSourceSize << "\n";
    EXPECT_LT(size, kSourceSize);
    EXPECT_GE(size, target);
    if (stop.signal == SIGKILL) {
      EXPECT_TRUE(status.KilledBy(SIGKILL)) << Describe(status) << "\n" << err;
    } else {
      EXPECT_TRUE(status.Exited(130)) << Describe(status) << "\n" << err;
      EXPECT_EQ(err, FileLine(false, Source(), destination_, "stopped"));
    }
    return true;
  }

  // The run that needs no signal: the copy is made whole.
  void RunToTheEnd() {
    const CliRun run = RunCli({Source(), folder_});
    EXPECT_TRUE(run.status.Exited(0)) << Describe(run.status) << "\n" << run.err;
    EXPECT_EQ(run.err, FileLine(true, Source(), destination_));
  }

  static TempDir* source_dir_;
  TempDir dir_;
  const std::string folder_ = dir_.Path("destination");
  const std::string destination_ = folder_ + "/source";
};

TempDir* CliResumeTest::source_dir_ = nullptr;

TEST_F(CliResumeTest, KilledRunsLeaveAPrefixThatTheNextRunContinues) {
  std::int64_t size = 0;
  int stopped_part_way = 0;
  for (const double fraction : {0.10, 0.40, 0.70}) {
    if (size == kSourceSize) break;  // an earlier run completed the copy
    if (RunAndStop({SIGKILL, fraction}, size)) ++stopped_part_way;
  }
  if (size < kSourceSize) RunToTheEnd();
  EXPECT_TRUE(SameContents(Source(), destination_));
  if (stopped_part_way == 0) GTEST_SKIP() << "every run completed before it could be killed";
}

TEST_F(CliResumeTest, InterruptAndTerminateStopWithStatus130AndTheNextRunContinues) {
  std::int64_t size = 0;
  int stopped_part_way = 0;
  for (const Stop& stop : {Stop{SIGINT, 0.10}, Stop{SIGTERM, 0.40}}) {
    if (size == kSourceSize) break;  // an earlier run completed the copy
    if (RunAndStop(stop, size)) ++stopped_part_way;
  }
  if (size < kSourceSize) RunToTheEnd();
  EXPECT_TRUE(SameContents(Source(), destination_));
  if (stopped_part_way == 0) GTEST_SKIP() << "every run completed before it could be stopped";
}

}  // namespace
}  // namespace tarnbeck::testing
