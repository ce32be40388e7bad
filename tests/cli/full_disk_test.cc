// A destination disk without room for the rest of a file: tarnbeck-cli says so once, removes
// only a destination it created empty, and keeps a partly copied one for a later run.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/cli/cli_harness.h"
#include "tests/cli/disk_fixture.h"
#include "tests/support/test_files.h"

namespace tarnbeck::testing {
namespace {

namespace fs = std::filesystem;

// kMiB is 64-bit, so products such as 12 * kMiB are computed without int overflow.
constexpr std::int64_t kMiB = 1 << 20;
// The failing runs must print this message box exactly once.
const std::string kNoSpace = MessageBoxLines("Not free space on destination disk");

// After the 6 MiB "first" is copied, about 2 MiB of the 8 MiB disk is left. A 5 MiB file cannot
// fit in that, and a 12 MiB file exceeds the whole disk.
TEST_F(CliDiskTest, RefusesAFileThatCannotFitAndRemovesItsNewEmptyDestination) {
  if (!MountDisk(8 * kMiB)) GTEST_SKIP() << "no tmpfs: " << mount_failure();
  const std::string first = dir_.Path("first");
  WriteRandomFile(first, 6 * kMiB, 1);
  const CliRun fits = RunCli({first, disk_});
  // This is an ASSERT, so the loop never runs on a disk the setup copy did not fill as planned.
  ASSERT_TRUE(fits.status.Exited(0)) << Describe(fits.status) << "\n" << fits.err;
  ASSERT_TRUE(SameContents(first, disk_ + "/first"));

  // Each refused file leaves nothing behind, so both iterations meet the same free space.
  for (const std::int64_t size : {5 * kMiB, 12 * kMiB}) {
    SCOPED_TRACE(size);
    const std::string source = dir_.Path("file-" + std::to_string(size));
    WriteRandomFile(source, size, 2);
    const std::string destination = disk_ + "/file-" + std::to_string(size);

    const CliRun run = RunCli({source, disk_});

    EXPECT_TRUE(run.status.Exited(1)) << Describe(run.status) << "\n" << run.err;
    EXPECT_EQ(Occurrences(run.err, kNoSpace), 1) << run.err;
    EXPECT_EQ(Occurrences(run.err, FileLine(false, source, destination, "not enough free space")),
              1)
        << run.err;
    // This destination did not exist before the run, so the run created it empty and must remove
    // it.
    EXPECT_FALSE(fs::exists(destination)) << "the new empty destination was left behind";
    EXPECT_TRUE(SameContents(first, disk_ + "/first"));
  }
}

// The 3 MiB head on the 8 MiB disk leaves too little room for the rest of the 12 MiB source.
TEST_F(CliDiskTest, KeepsAPartlyCopiedDestinationThatDoesNotFitAndContinuesItWithRoom) {
  if (!MountDisk(8 * kMiB)) GTEST_SKIP() << "no tmpfs: " << mount_failure();
  const std::string source = dir_.Path("big");
  const std::string destination = disk_ + "/big";
  WriteRandomFile(source, 12 * kMiB, 3);
  // The part is drawn with the source's seed (3), and the later run continues it rather than
  // refusing it.
  const std::string part = RandomBytes(3 * kMiB, 3);
  WriteFile(destination, part);

  const CliRun full = RunCli({source, disk_});

  EXPECT_TRUE(full.status.Exited(1)) << Describe(full.status) << "\n" << full.err;
  EXPECT_EQ(Occurrences(full.err, kNoSpace), 1) << full.err;
  // The destination must equal part exactly, so the failing run neither shortened nor extended it.
  EXPECT_EQ(ReadFile(destination), part) << "the partly copied destination was not kept as it was";

  // More room on the same disk: the next run continues the part.
  ChildProcess grow({"mount", "-o", "remount,size=" + std::to_string(16 * kMiB), disk_});
  // Remounting at 16 MiB leaves room for the whole 12 MiB file. If the remount fails, the rest of
  // the test is skipped.
  const ExitStatus grown = grow.Wait();
  if (!grown.Exited(0)) GTEST_SKIP() << "cannot grow the tmpfs: " << grow.Stderr();
  const CliRun room = RunCli({source, disk_});
  EXPECT_TRUE(room.status.Exited(0)) << Describe(room.status) << "\n" << room.err;
  // On this run, standard error must be only the success line, with no wait or error message
  // before it.
  EXPECT_EQ(room.err, FileLine(true, source, destination));
  EXPECT_TRUE(SameContents(source, destination));
}

}  // namespace
}  // namespace tarnbeck::testing
