// tarnbeck-cli on a slow device for real: an ext4 file system on a loop device whose writes the
// kernel throttles to 10 MB/s (and 12 MB/s), the speed of a cheap USB stick. A copy must be on the
// device when the program says it is complete, its progress must follow what the device has
// taken, and a stop must not wait for the device to take the rest of the file.
//
// What is "on the device" is read from the device itself: the sectors written in
// /sys/block/loopN/stat, which the loop device counts as it completes writes, after the throttle.
// It is a count of this one device, untouched by what the rest of the machine writes (the
// machine-wide Dirty and Writeback of /proc/meminfo are not: builds beside the test move them by
// hundreds of MB). It counts file system metadata and the journal too, so it can only overstate
// what of a file reached the device; every bound below is one that such an overstatement cannot
// make fail. Where the kernel has cachestat(2) (Linux 6.5), the copy's own pages that are dirty
// or under write-back are counted as well.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/copy_engine.h"
#include "tests/cli/cli_harness.h"
#include "tests/platform/throttled_disk.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_files.h"

namespace tarnbeck::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::int64_t kImageSize = std::int64_t{256} << 20;
constexpr std::int64_t kPageSize = 4096;

double Seconds(Clock::duration span) { return std::chrono::duration<double>(span).count(); }

// The pages of the file at `path` that are dirty or under write-back, i.e. not yet on its device,
// from cachestat(2); nothing where the kernel lacks it (before Linux 6.5).
std::optional<std::int64_t> PagesNotOnDevice(const std::string& path) {
  struct Range {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;  // 0: to the end of the file
  } range;
  struct Counts {
    std::uint64_t cache, dirty, writeback, evicted, recently_evicted;
  } counts{};
  constexpr long kCachestat = 451;  // the same number on every architecture
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  const long result = syscall(kCachestat, fd, &range, &counts, 0);
  close(fd);
  if (result != 0) return std::nullopt;
  return static_cast<std::int64_t>(counts.dirty + counts.writeback);
}

void SyncFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0) << path;
  EXPECT_EQ(fsync(fd), 0) << path;
  close(fd);
}

// What a watched run of tarnbeck-cli did.
struct WatchedRun {
  ExitStatus status;
  std::string err;
  // The most the destination (whose size is the progress the bars show) held beyond what the
  // device had taken since the run started, and the destination's size then.
  std::int64_t most_ahead = 0;
  std::int64_t size_then = 0;
  int samples = 0;
  std::int64_t signalled_at = -1;  // the destination's size when SIGINT was sent (-1: never)
  double stop_s = 0;               // from SIGINT to the process's end
};

// A stop is seen after every transfer; what the engine may be waiting for then is one window,
// about kWindowMs of the device's time, and the front end sees the signal within its tick. The
// rest of the file, 3 s or more of the device's time when the stop comes at a quarter, must not
// be waited for: 3 s is the generous bound (the time is reported; speed is the benchmarks'
// business).
constexpr double kStopBoundS = 3.0;

// A disk of `rate` bytes a second, and a source of `file_size` bytes on the machine's own disk.
class CliSlowDeviceTest : public ::testing::Test {
 protected:
  explicit CliSlowDeviceTest(std::int64_t rate = 10'000'000, std::int64_t file_size = 40'000'000)
      : rate_(rate), file_size_(file_size) {}

  void SetUp() override {
    disk_.emplace(dir_.Path("disk.img"), dir_.Path("disk"), kImageSize, rate_);
    if (!disk_->ready()) GTEST_SKIP() << "no throttled loop device here: " << disk_->failure();
    std::cout << "device " << disk_->device() << ", " << disk_->throttle() << "\n";
    WriteRandomFile(source_, file_size_, 51);
    fs::create_directory(folder_);
  }
  // Every process that used the disk has ended by now.
  void TearDown() override { disk_.reset(); }

  std::unique_ptr<ChildProcess> StartOnDisk(const std::vector<std::string>& argv) {
    return std::make_unique<ChildProcess>(disk_->Throttled(argv));
  }
  std::unique_ptr<ChildProcess> StartCliOnDisk() {
    return StartOnDisk({TARNBECK_CLI, source_, folder_});
  }

  // The engine hands what it writes to the device in windows of what the device takes in about
  // kWindowMs, and lets at most two windows be off the device: when a window is full it is handed
  // to the device, and the one before it is waited for. So the destination (whose size is the
  // progress the bars show) is ahead of the device by at most two windows and the transfer in
  // hand. At 10 MB/s a window is 2.5 MB; a window's size comes from how long the one before it
  // took, and one such measure through a throttle that releases bytes in 100 ms slices is coarse,
  // so each is allowed twice that. The bound, ~11 MB at 10 MB/s, is about a quarter of the file: a
  // copy that leaves the file to the kernel runs ahead by all of it.
  std::int64_t AheadBound() const {
    return 2 * (2 * engine::kWindowMs * rate_ / 1000) + engine::kTransferBytes;
  }

  // Runs tarnbeck-cli, copying the source onto the disk, and watches the destination's size and
  // the device every millisecond until it ends (a minute at most, then it is killed); with
  // `stop_at` >= 0, it is sent SIGINT once the destination holds that many bytes.
  WatchedRun WatchCli(std::int64_t stop_at = -1) {
    WatchedRun run;
    const std::int64_t before = disk_->WrittenBytes();
    const std::unique_ptr<ChildProcess> cli = StartCliOnDisk();
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
    Clock::time_point signalled;
    while (!cli->HasEnded()) {
      if (Clock::now() > deadline) {
        ADD_FAILURE() << "tarnbeck-cli still runs after a minute";
        break;
      }
      // The size first: the device's count, read after it, can only have grown meanwhile, so a
      // sample never overstates how far ahead the destination is.
      const std::int64_t size = std::max<std::int64_t>(FileSize(destination_), 0);
      const std::int64_t ahead = size - (disk_->WrittenBytes() - before);
      if (ahead > run.most_ahead) {
        run.most_ahead = ahead;
        run.size_then = size;
      }
      ++run.samples;
      if (stop_at >= 0 && run.signalled_at < 0 && size >= stop_at) {
        run.signalled_at = size;
        signalled = Clock::now();
        cli->Signal(SIGINT);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    run.status = cli->Wait();
    if (run.signalled_at >= 0) run.stop_s = Seconds(Clock::now() - signalled);
    run.err = cli->Stderr();
    return run;
  }

  // A whole copy, watched: it ends complete, and its destination never ran ahead of the device by
  // more than AheadBound().
  void CheckTheProgressFollowsTheDevice() {
    const WatchedRun run = WatchCli();

    EXPECT_TRUE(run.status.Exited(0)) << Describe(run.status) << "\n" << run.err;
    EXPECT_TRUE(SameContents(source_, destination_));
    // The copy lasts seconds: a watch that saw it only a few times saw nothing.
    EXPECT_GT(run.samples, 100);
    EXPECT_LE(run.most_ahead, AheadBound())
        << "the destination held " << run.size_then << " bytes while the device had taken "
        << run.size_then - run.most_ahead;
    std::cout << "the destination ran ahead of the device by at most " << run.most_ahead
              << " bytes (at " << run.size_then << " of " << file_size_ << "; bound "
              << AheadBound() << ", " << run.samples << " samples)\n";
    RecordProperty("most_ahead_bytes", std::to_string(run.most_ahead));
  }

  // A copy stopped with SIGINT at a quarter of the file: it ends within kStopBoundS, stopped,
  // leaving a prefix of the source.
  void CheckAStopEndsWithoutWaitingForTheDevice() {
    const std::int64_t before = disk_->WrittenBytes();
    const WatchedRun run = WatchCli(file_size_ / 4);
    const std::int64_t size = FileSize(destination_);

    ASSERT_GE(run.signalled_at, 0)
        << "tarnbeck-cli ended before the stop: " << Describe(run.status) << "\n"
        << run.err;
    EXPECT_TRUE(run.status.Exited(130)) << Describe(run.status) << "\n" << run.err;
    EXPECT_EQ(run.err, FileLine(false, source_, destination_, "stopped"));
    EXPECT_LT(run.stop_s, kStopBoundS) << "the stop waited for the device";
    EXPECT_LE(run.most_ahead, AheadBound());
    EXPECT_LT(size, file_size_);
    EXPECT_TRUE(IsPrefixOf(destination_, source_));
    std::cout << "SIGINT at " << run.signalled_at << " bytes; tarnbeck-cli ended " << run.stop_s
              << " s later with " << size << " bytes, the device had taken "
              << disk_->WrittenBytes() - before << "\n";
    RecordProperty("stop_ms", std::to_string(static_cast<int>(run.stop_s * 1000)));
  }

  const std::int64_t rate_;
  const std::int64_t file_size_;
  TempDir dir_;
  std::optional<ThrottledDisk> disk_;
  const std::string source_ = dir_.Path("source");
  const std::string folder_ = dir_.Path("disk/copies");
  const std::string destination_ = folder_ + "/source";
};

TEST_F(CliSlowDeviceTest, TheCopyIsOnTheDeviceWhenTheProgramEnds) {
  // First the test bed, with cp: it ends with the copy in memory, and making that durable then
  // takes the device's time. A device that took it faster is not throttled.
  const std::string by_cp = dir_.Path("disk/by-cp");
  const std::int64_t before_cp = disk_->WrittenBytes();
  const std::unique_ptr<ChildProcess> cp = StartOnDisk({"cp", source_, by_cp});
  const ExitStatus cp_status = cp->Wait();
  ASSERT_TRUE(cp_status.Exited(0)) << Describe(cp_status) << "\n" << cp->Stderr();
  const std::int64_t cp_on_device = disk_->WrittenBytes() - before_cp;
  const std::optional<std::int64_t> cp_pages = PagesNotOnDevice(by_cp);
  const Clock::time_point sync_start = Clock::now();
  SyncFile(by_cp);
  const double sync_s = Seconds(Clock::now() - sync_start);
  const double throttled_s =
      static_cast<double>(file_size_ - cp_on_device) / static_cast<double>(rate_);
  std::cout << "cp ended with " << cp_on_device << " of " << file_size_
            << " bytes on the device; fsync then took " << sync_s << " s\n";
  if (sync_s < throttled_s / 2) {
    GTEST_SKIP() << "the device is not throttled: fsync of " << file_size_ << " bytes took "
                 << sync_s << " s, where " << rate_ << " bytes/s needs " << throttled_s << " s ("
                 << disk_->throttle() << ")";
  }
  EXPECT_GE(disk_->WrittenBytes() - before_cp, file_size_);
  EXPECT_LT(cp_on_device, file_size_ / 2) << "cp's copy went to the device before cp ended";
  if (cp_pages) {
    EXPECT_GT(*cp_pages, file_size_ / 2 / kPageSize) << "cp's copy was not dirty when cp ended";
  }

  const std::int64_t before = disk_->WrittenBytes();
  const std::unique_ptr<ChildProcess> cli = StartCliOnDisk();
  const ExitStatus status = cli->Wait();
  const std::int64_t on_device = disk_->WrittenBytes() - before;
  const std::optional<std::int64_t> pages = PagesNotOnDevice(destination_);

  EXPECT_TRUE(status.Exited(0)) << Describe(status) << "\n" << cli->Stderr();
  EXPECT_EQ(cli->Stderr(), FileLine(true, source_, destination_));
  EXPECT_GE(on_device, file_size_) << "tarnbeck-cli called the copy complete before the device "
                                      "had it";
  if (pages) {
    EXPECT_EQ(*pages, 0) << "pages of the copy not yet on the device";
  }
  EXPECT_TRUE(SameContents(source_, destination_));
  std::cout << "tarnbeck-cli ended with " << on_device << " bytes written to the device, "
            << (pages ? std::to_string(*pages) : std::string("(no cachestat)"))
            << " pages of the copy not on it; cp had ended with " << cp_on_device << " bytes and "
            << (cp_pages ? std::to_string(*cp_pages) : std::string("(no cachestat)"))
            << " pages not on it\n";
}

TEST_F(CliSlowDeviceTest, TheProgressRunsAheadOfTheDeviceByAtMostTwoWindows) {
  CheckTheProgressFollowsTheDevice();
}

// The stopped copy is then continued on the same device, ending whole and on it.
TEST_F(CliSlowDeviceTest, AStopEndsWithoutWaitingForTheDeviceAndTheNextRunContinues) {
  const std::int64_t before = disk_->WrittenBytes();
  CheckAStopEndsWithoutWaitingForTheDevice();

  const std::unique_ptr<ChildProcess> next = StartCliOnDisk();
  const ExitStatus next_status = next->Wait();
  const std::optional<std::int64_t> pages = PagesNotOnDevice(destination_);
  EXPECT_TRUE(next_status.Exited(0)) << Describe(next_status) << "\n" << next->Stderr();
  EXPECT_EQ(next->Stderr(), FileLine(true, source_, destination_));
  EXPECT_TRUE(SameContents(source_, destination_));
  EXPECT_GE(disk_->WrittenBytes() - before, file_size_);
  if (pages) {
    EXPECT_EQ(*pages, 0) << "pages of the copy not yet on the device";
  }
}

// A device that takes its first bytes at once, then its steady rate, as a stick with a write
// cache does: the same throttle at 12 MB/s. It releases bytes in slices of 100 ms, so an idle
// device takes the first 1.2 MB at once, more than the engine's first window of 1 MiB (at
// 10 MB/s, 1.0 MB is just less). The windows must still follow the device's steady rate. The
// file is 60 MB, 5 s of the device's time.
class CliBurstDeviceTest : public CliSlowDeviceTest {
 protected:
  CliBurstDeviceTest() : CliSlowDeviceTest(12'000'000, 60'000'000) {}
};

TEST_F(CliBurstDeviceTest, TheProgressRunsAheadOfTheDeviceByAtMostTwoWindows) {
  CheckTheProgressFollowsTheDevice();
}

TEST_F(CliBurstDeviceTest, AStopEndsWithoutWaitingForTheDevice) {
  CheckAStopEndsWithoutWaitingForTheDevice();
}

}  // namespace
}  // namespace tarnbeck::testing
