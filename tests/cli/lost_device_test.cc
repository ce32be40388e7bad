// A copy whose share drops its connection in the middle waits for it and goes on by itself: the
// real tarnbeck-cli, a real sshd on 127.0.0.1 and a folder mounted from it with sshfs -o reconnect.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "tests/cli/cli_harness.h"
#include "tests/support/fuse_stick.h"
#include "tests/support/ssh_share.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_files.h"

namespace tarnbeck::testing {
namespace {

constexpr std::int64_t kGiB = std::int64_t{1} << 30;

struct ShareCase {
  const char* name;
  bool source_on_share;  // else the destination folder is on the share
};

class LostShareTest : public ::testing::TestWithParam<ShareCase> {
 protected:
  void SetUp() override {
    share_.emplace(dir_.Path("shared"), dir_.Path("mounted"), dir_.Path("ssh"));
    if (!share_->ready()) GTEST_SKIP() << "no share here: " << share_->failure();
  }
  void TearDown() override { share_.reset(); }

  TempDir dir_;
  std::optional<SshShare> share_;
};

TEST_P(LostShareTest, ACutConnectionIsWaitedForAndTheCopyCompletesByItself) {
  const bool on_share = GetParam().source_on_share;
  const std::string local = dir_.Path("local");
  std::filesystem::create_directory(local);
  // The files as the test sees them (the share's own folder, not the mount) and as the copy does.
  const std::string source = (on_share ? share_->shared() : local) + "/big";
  const std::string source_arg = (on_share ? share_->mount_point() : local) + "/big";
  const std::string destination_folder = on_share ? local : share_->mount_point();
  const std::string destination = (on_share ? local : share_->shared()) + "/big";
  WriteRandomFile(source, kGiB, 13);

  const auto cli = StartCli({"--wait-for-device", "5m", source_arg, destination_folder});
  const SizeWatch watch = WaitForSize(*cli, destination, kGiB * 3 / 10);
  ASSERT_GE(watch.size, kGiB * 3 / 10) << "the copy ended early: " << cli->Stderr();
  ASSERT_TRUE(share_->CutConnection()) << "no session to cut";
  const ExitStatus status = cli->Wait();

  const std::string err = cli->Stderr();
  const std::string side = on_share ? "the source" : "the destination";
  EXPECT_TRUE(status.Exited(0)) << Describe(status) << "\n" << err;
  EXPECT_EQ(Occurrences(err, "waiting for " + side + " to come back (up to 5m): "), 1) << err;
  EXPECT_EQ(Occurrences(err, "back, going on: "), 1) << err;
  EXPECT_EQ(Occurrences(err, "complete: " + source_arg), 1) << err;
  EXPECT_TRUE(SameContents(source, destination)) << DescribeDifference(source, destination);
  std::printf("tarnbeck-cli said:\n%s", err.c_str());
}

INSTANTIATE_TEST_SUITE_P(Share, LostShareTest,
                         ::testing::Values(ShareCase{"DestinationOnTheShare", false},
                                           ShareCase{"SourceOnTheShare", true}),
                         [](const auto& row) { return std::string(row.param.name); });

// A stick pulled out at 30% of the copy and plugged in again a while later, at the same folder.
struct StickCase {
  const char* name;
  const char* wait;    // --wait-for-device
  bool plugged_again;  // the stick comes back while the copy waits
};

class PulledStickTest : public ::testing::TestWithParam<StickCase> {
 protected:
  TempDir dir_;
};

TEST_P(PulledStickTest, TheCopyGoesOnWhenTheStickIsBackOrEndsWithItsPrefix) {
  const StickCase& c = GetParam();
  constexpr std::int64_t kSize = std::int64_t{256} << 20;
  FuseStick stick(dir_.Path("stick.img"), dir_.Path("stick"), 2 * kSize);
  if (!stick.ready()) GTEST_SKIP() << "no stick here: " << stick.failure();
  const std::string source = dir_.Path("big");
  const std::string destination = stick.folder() + "/big";
  WriteRandomFile(source, kSize, 17);

  const auto cli = StartCli({"--wait-for-device", c.wait, source, stick.folder()});
  const SizeWatch watch = WaitForSize(*cli, destination, kSize * 3 / 10);
  ASSERT_GE(watch.size, kSize * 3 / 10) << "the copy ended early: " << cli->Stderr();
  ASSERT_TRUE(stick.Pull());
  if (c.plugged_again) {
    // The stick stays out for a while, as a user's would; the copy must not take the empty mount
    // point for it meanwhile.
    std::this_thread::sleep_for(std::chrono::seconds(5));
    EXPECT_FALSE(cli->HasEnded()) << cli->Stderr();
    EXPECT_EQ(FileSize(destination), -1) << "something was written on the disk under the stick";
    ASSERT_TRUE(stick.Plug()) << stick.failure();
    // The stick's own server died with what it had not yet written: the file may be back shorter
    // than the copy had reached (it is then compared and continued from where it ends).
    std::printf("back on the stick: %lld of %lld bytes\n",
                static_cast<long long>(FileSize(destination)), static_cast<long long>(watch.size));
  }
  const ExitStatus status = cli->Wait();
  const std::string err = cli->Stderr();
  std::printf("tarnbeck-cli said:\n%s", err.c_str());
  EXPECT_EQ(Occurrences(err, "waiting for the destination to come back"), 1) << err;
  if (c.plugged_again) {
    EXPECT_TRUE(status.Exited(0)) << Describe(status) << "\n" << err;
    EXPECT_TRUE(SameContents(source, destination)) << DescribeDifference(source, destination);
  } else {
    EXPECT_TRUE(status.Exited(1)) << Describe(status) << "\n" << err;
    EXPECT_EQ(Occurrences(err, "no longer waiting: "), 1) << err;
    EXPECT_EQ(Occurrences(err, "not complete: " + source), 1) << err;
    EXPECT_EQ(FileSize(destination), -1) << "the wait created a file under the stick";
    ASSERT_TRUE(stick.Plug()) << stick.failure();
    EXPECT_GE(FileSize(destination), 0);
    EXPECT_TRUE(IsPrefixOf(destination, source));
  }
}

INSTANTIATE_TEST_SUITE_P(Stick, PulledStickTest,
                         ::testing::Values(StickCase{"PluggedInAgain", "10m", true},
                                           StickCase{"WaitOfTwoSeconds", "2s", false}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace tarnbeck::testing
