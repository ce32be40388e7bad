// A copy whose share drops its connection in the middle waits for it and goes on by itself: the
// real tarnbeck-cli, a real sshd on 127.0.0.1 and a folder mounted from it with sshfs -o reconnect.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/cli/cli_harness.h"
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
  EXPECT_TRUE(SameContents(source, destination));
  std::printf("tarnbeck-cli said:\n%s", err.c_str());
}

INSTANTIATE_TEST_SUITE_P(Share, LostShareTest,
                         ::testing::Values(ShareCase{"DestinationOnTheShare", false},
                                           ShareCase{"SourceOnTheShare", true}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace tarnbeck::testing
