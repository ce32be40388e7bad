// A disk that fills up while tarnbeck-cli writes to it: the run ends not complete, keeps every
// byte that fit, says so once, and a run after room is made completes the copy.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "tests/cli/cli_harness.h"
#include "tests/cli/disk_fixture.h"
#include "tests/support/test_files.h"

namespace tarnbeck::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kMiB = 1 << 20;
const std::string kNoSpace = MessageBoxLines("Not free space on destination disk");

// Writes zeros to a new file at `path` until the disk holding it has only `room` bytes free.
void FillLeaving(const std::string& path, std::int64_t room) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0) << path;
  const std::vector<char> zeros(kMiB, '\0');
  for (std::int64_t left = FreeBytes(path) - room; left > 0;) {
    const ssize_t n = write(fd, zeros.data(), static_cast<std::size_t>(std::min(left, kMiB)));
    if (n <= 0) break;
    left -= n;
  }
  close(fd);
  ASSERT_EQ(FreeBytes(path), room);
}

std::int64_t RoundUp(std::int64_t size, std::int64_t unit) {
  return (size + unit - 1) / unit * unit;
}

TEST_F(CliDiskTest, AShortWriteKeepsWhatFitAndTheNextRunWithRoomCompletesIt) {
  // The source fits the empty disk, so the copy starts; the disk is filled while it runs.
  constexpr std::int64_t kSourceSize = 256 * kMiB;
  if (!MountDisk(kSourceSize + 16 * kMiB)) GTEST_SKIP() << "no tmpfs: " << mount_failure();
  const std::string source = dir_.Path("source");
  const std::string destination = disk_ + "/source";
  const std::string filler = disk_ + "/filler";
  WriteRandomFile(source, kSourceSize, 41);

  // Catch a run part way and hold it still while another writer fills the disk.
  std::unique_ptr<ChildProcess> cli;
  for (int attempt = 1; attempt <= 3 && !cli; ++attempt) {
    fs::remove(destination);
    cli = StartCli({source, disk_});
    WaitForSize(*cli, destination, 1);
    if (!cli->Stop()) {
      std::cout << "note: attempt " << attempt << " completed before it could be held\n";
      cli.reset();
    }
  }
  if (!cli) GTEST_SKIP() << "every run completed before the disk could be filled under it";
  const std::int64_t held_size = FileSize(destination);
  const std::int64_t room = kMiB;  // what the run can still write after the filler
  FillLeaving(filler, room);
  cli->Signal(SIGCONT);
  const ExitStatus status = cli->Wait();
  const std::string err = cli->Stderr();

  EXPECT_TRUE(status.Exited(1)) << Describe(status) << "\n" << err;
  EXPECT_EQ(Occurrences(err, kNoSpace), 1) << err;
  EXPECT_EQ(
      Occurrences(err, FileLine(false, source, destination, "the destination took no more bytes")),
      1)
      << err;
  // Everything that fit is kept: the room left after the filler, and the disk is full.
  EXPECT_EQ(FreeBytes(disk_), 0);
  EXPECT_EQ(FileSize(destination), RoundUp(held_size, 4096) + room);
  EXPECT_TRUE(IsPrefixOf(destination, source));

  // Still no room: the part is kept as it is, and the box comes once.
  const std::int64_t part_size = FileSize(destination);
  const CliRun full = RunCli({source, disk_});
  EXPECT_TRUE(full.status.Exited(1)) << Describe(full.status) << "\n" << full.err;
  EXPECT_EQ(Occurrences(full.err, kNoSpace), 1) << full.err;
  EXPECT_EQ(Occurrences(full.err, FileLine(false, source, destination, "not enough free space")), 1)
      << full.err;
  EXPECT_EQ(FileSize(destination), part_size);
  EXPECT_TRUE(IsPrefixOf(destination, source));

  // Room again: the next run continues the part to a whole copy.
  fs::remove(filler);
  const CliRun room_run = RunCli({source, disk_});
  EXPECT_TRUE(room_run.status.Exited(0)) << Describe(room_run.status) << "\n" << room_run.err;
  EXPECT_EQ(room_run.err, FileLine(true, source, destination));
  EXPECT_TRUE(SameContents(source, destination));
}

}  // namespace
}  // namespace tarnbeck::testing
