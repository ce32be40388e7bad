// Large files: a whole copy compared byte for byte, and a file past 4 GiB continued at its end.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/cli/cli_harness.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_files.h"

namespace tarnbeck::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kMiB = 1 << 20;

TEST(CliLargeCopyTest, Copies200MiBByteExact) {
  TempDir dir;
  const std::string source = dir.Path("large");
  const std::string folder = dir.Path("destination");
  fs::create_directory(folder);
  WriteRandomFile(source, 200 * kMiB, 21);

  const CliRun run = RunCli({source, folder});

  EXPECT_TRUE(run.status.Exited(0)) << Describe(run.status) << "\n" << run.err;
  EXPECT_EQ(run.err, FileLine(true, source, folder + "/large"));
  EXPECT_TRUE(SameContents(source, folder + "/large"));
}

// Offsets past 2^32 must survive every step: sizes, the checks of the destination's end, the
// position the copy continues at.
TEST(CliLargeCopyTest, ContinuesASparseSourcePastFourGiBAtTheDestinationsEnd) {
  TempDir dir;
  const std::string source = dir.Path("sparse");
  const std::string folder = dir.Path("destination");
  const std::string destination = folder + "/sparse";
  fs::create_directory(folder);
  // A hole, then 2 MiB of data that straddle 4 GiB; the destination lacks the last 1 MiB, so the
  // copy continues just past 2^32.
  const std::int64_t size = (std::int64_t{1} << 32) + kMiB + 4099;
  const std::string tail = RandomBytes(2 * kMiB, 22);
  WriteFile(source, "");
  fs::resize_file(source, static_cast<std::uintmax_t>(size - 2 * kMiB));
  AppendFile(source, tail);
  WriteFile(destination, "");
  fs::resize_file(destination, static_cast<std::uintmax_t>(size - 2 * kMiB));
  AppendFile(destination, tail.substr(0, kMiB));
  ASSERT_EQ(FileSize(source), size);
  ASSERT_EQ(FileSize(destination), size - kMiB);

  const CliRun run = RunCli({source, folder});

  EXPECT_TRUE(run.status.Exited(0)) << Describe(run.status) << "\n" << run.err;
  EXPECT_EQ(run.err, FileLine(true, source, destination));
  EXPECT_EQ(FileSize(destination), size);
  EXPECT_EQ(ReadTail(destination, 2 * kMiB), tail);
}

}  // namespace
}  // namespace tarnbeck::testing
