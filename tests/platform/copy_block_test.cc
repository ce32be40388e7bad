// CopyBlock on real files: whole copies and resumed ones, in the kernel and through the buffer,
// past 4 GiB, across file systems and onto a full device.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "tests/platform/tmpfs_mount.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_files.h"

namespace tarnbeck::platform {
namespace {

using testing::FileSize;
using testing::IsPrefixOf;
using testing::RandomBytes;
using testing::SameContents;
using testing::TempDir;
using testing::TmpfsMount;
using testing::WriteFile;
using testing::WriteRandomFile;

constexpr std::size_t kBlock = 65536;
constexpr std::int64_t kMiB = 1 << 20;

// A File that is not the system's own: it forwards every call to one, so CopyBlock has to move
// the bytes through the buffer.
class ForwardingFile final : public FileWrapper {
 public:
  using FileWrapper::FileWrapper;
};

enum class Way { kKernel, kBuffer };

struct OpenPair {
  std::unique_ptr<File> source;
  std::unique_ptr<File> destination;
};

// Opens the source and the destination (created when `resume_at` is 0, else opened), both
// positioned at `resume_at`; wrapped when the copy must go through the buffer.
OpenPair OpenForCopy(const std::string& source, const std::string& destination,
                     std::int64_t resume_at, Way way) {
  const FileSystem& fs = SystemFileSystem();
  auto in = fs.OpenSource(source);
  auto out = resume_at == 0 ? fs.CreateDestination(destination) : fs.OpenDestination(destination);
  EXPECT_TRUE(in.ok()) << in.status().detail();
  EXPECT_TRUE(out.ok()) << out.status().detail();
  if (!in.ok() || !out.ok()) return {};
  OpenPair pair{std::move(in).value(), std::move(out).value()};
  EXPECT_TRUE(pair.source->Seek(resume_at).ok());
  EXPECT_TRUE(pair.destination->Seek(resume_at).ok());
  if (way == Way::kBuffer) {
    pair.source = std::make_unique<ForwardingFile>(std::move(pair.source));
    pair.destination = std::make_unique<ForwardingFile>(std::move(pair.destination));
  }
  return pair;
}

struct LoopEnd {
  std::int64_t written = 0;  // over all blocks
  BlockCounts last;          // the block that ended the loop
};

// Copies block by block until the source ends, a read fails or a block falls short.
LoopEnd CopyUntilEnd(File& source, File& destination) {
  std::vector<std::byte> buffer(kBlock);
  LoopEnd end;
  for (;;) {
    end.last = SystemFileSystem().CopyBlock(source, destination, buffer);
    end.written += end.last.written;
    if (end.last.failure || end.last.read == 0 || end.last.written < end.last.read) return end;
    EXPECT_LE(end.last.read, static_cast<std::int64_t>(kBlock));
  }
}

// After a whole copy both positions are at the end: the source has nothing more to read, and
// the destination's next byte lands after the copied ones.
void ExpectPositionsAtEnd(File& source, File& destination, const std::string& destination_path,
                          std::int64_t size) {
  std::vector<std::byte> buffer(16);
  auto more = source.Read(buffer);
  ASSERT_TRUE(more.ok());
  EXPECT_EQ(more.value(), 0);
  const std::byte marker[] = {std::byte{'!'}};
  ASSERT_TRUE(destination.Write(marker).ok());
  EXPECT_EQ(FileSize(destination_path), size + 1);
}

const char* NameOf(Way way) { return way == Way::kKernel ? "kernel" : "buffer"; }

TEST(CopyBlockTest, CopiesAndResumesByteExact) {
  struct Row {
    std::int64_t size;
    std::int64_t resume_at;  // bytes the destination already holds
  };
  const Row rows[] = {
      {0, 0},         {1, 0},         {1, 1},        {65535, 0},    {65536, 0},         {65537, 0},
      {65537, 65536}, {65537, 65537}, {kMiB + 3, 0}, {kMiB + 3, 1}, {kMiB + 3, 700001},
  };
  for (const Row& row : rows) {
    for (Way way : {Way::kKernel, Way::kBuffer}) {
      SCOPED_TRACE(std::to_string(row.size) + " bytes from " + std::to_string(row.resume_at) +
                   " through the " + NameOf(way));
      TempDir dir;
      const std::string source = dir.Path("source");
      const std::string destination = dir.Path("destination");
      WriteRandomFile(source, row.size);
      if (row.resume_at > 0) WriteRandomFile(destination, row.resume_at);

      OpenPair files = OpenForCopy(source, destination, row.resume_at, way);
      ASSERT_TRUE(files.source && files.destination);
      const LoopEnd end = CopyUntilEnd(*files.source, *files.destination);
      EXPECT_FALSE(end.last.failure);
      EXPECT_EQ(end.last.read, 0);
      EXPECT_EQ(end.written, row.size - row.resume_at);
      EXPECT_TRUE(SameContents(source, destination));
      ExpectPositionsAtEnd(*files.source, *files.destination, destination, row.size);
    }
  }
}

TEST(CopyBlockTest, ResumesPastFourGiB) {
  constexpr std::int64_t kHead = std::int64_t{4} << 30;  // sparse: holes read as zeros
  const std::string tail = RandomBytes(kMiB, 7);
  for (Way way : {Way::kKernel, Way::kBuffer}) {
    SCOPED_TRACE(NameOf(way));
    TempDir dir;
    const std::string source = dir.Path("source");
    const std::string destination = dir.Path("destination");
    WriteFile(source, "");
    std::filesystem::resize_file(source, kHead);
    {
      std::fstream out(source, std::ios::binary | std::ios::in | std::ios::out);
      out.seekp(kHead);
      out.write(tail.data(), static_cast<std::streamsize>(tail.size()));
      ASSERT_TRUE(out.good());
    }
    WriteFile(destination, "");
    std::filesystem::resize_file(destination, kHead);

    const FileSystem& fs = SystemFileSystem();
    ASSERT_GT(fs.SizeByName(source), std::int64_t{1} << 32);
    ASSERT_EQ(fs.SizeByName(source), kHead + kMiB);
    OpenPair files = OpenForCopy(source, destination, kHead, way);
    ASSERT_TRUE(files.source && files.destination);
    const LoopEnd end = CopyUntilEnd(*files.source, *files.destination);
    EXPECT_EQ(end.last.read, 0);
    EXPECT_EQ(end.written, kMiB);
    EXPECT_EQ(fs.SizeByName(destination), kHead + kMiB);

    std::string copied(tail.size(), '\0');
    std::ifstream in(destination, std::ios::binary);
    in.seekg(kHead);
    in.read(copied.data(), static_cast<std::streamsize>(copied.size()));
    ASSERT_TRUE(in.good());
    EXPECT_TRUE(copied == tail);
  }
}

TEST(CopyBlockTest, CopiesAcrossFileSystems) {
  TempDir dir;
  const std::string mount_point = dir.Path("tmpfs");
  std::filesystem::create_directory(mount_point);
  TmpfsMount tmpfs(mount_point, 8 * kMiB);
  if (!tmpfs.mounted()) GTEST_SKIP() << tmpfs.failure();

  struct Row {
    std::string source;
    std::string destination;
    std::int64_t resume_at;
  };
  const Row rows[] = {
      {dir.Path("disk-source"), mount_point + "/copy", 0},
      {dir.Path("disk-source"), mount_point + "/resumed", 300007},
      {mount_point + "/tmpfs-source", dir.Path("copy"), 0},
      {mount_point + "/tmpfs-source", dir.Path("resumed"), 300007},
  };
  const std::int64_t size = kMiB + 3;
  WriteRandomFile(dir.Path("disk-source"), size);
  WriteRandomFile(mount_point + "/tmpfs-source", size);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.source + " to " + row.destination);
    if (row.resume_at > 0) WriteRandomFile(row.destination, row.resume_at);
    OpenPair files = OpenForCopy(row.source, row.destination, row.resume_at, Way::kKernel);
    ASSERT_TRUE(files.source && files.destination);
    const LoopEnd end = CopyUntilEnd(*files.source, *files.destination);
    EXPECT_EQ(end.last.read, 0);
    EXPECT_EQ(end.written, size - row.resume_at);
    EXPECT_TRUE(SameContents(row.source, row.destination));
    ExpectPositionsAtEnd(*files.source, *files.destination, row.destination, size);
  }
}

TEST(CopyBlockTest, AFullDeviceEndsTheCopyWithAShortBlockAndKeepsAPrefix) {
  struct Row {
    const char* name;
    bool source_on_same_device;
    Way way;
    std::int64_t resume_at;  // off a page boundary, the last write is cut short in the middle
  };
  const Row rows[] = {
      {"from another file system", false, Way::kKernel, 0},
      {"from another file system, resumed", false, Way::kKernel, 1000},
      {"within the file system", true, Way::kKernel, 0},
      {"within the file system, resumed", true, Way::kKernel, 1000},
      {"through the buffer", false, Way::kBuffer, 0},
      {"through the buffer, resumed", false, Way::kBuffer, 1000},
  };
  const std::int64_t size = 2 * kMiB;
  const std::int64_t room = kMiB;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    const std::string mount_point = dir.Path("tmpfs");
    std::filesystem::create_directory(mount_point);
    TmpfsMount tmpfs(mount_point, room + (row.source_on_same_device ? size : 0));
    if (!tmpfs.mounted()) GTEST_SKIP() << tmpfs.failure();

    const std::string source =
        row.source_on_same_device ? mount_point + "/source" : dir.Path("source");
    const std::string destination = mount_point + "/destination";
    WriteRandomFile(source, size);
    if (row.resume_at > 0) WriteRandomFile(destination, row.resume_at);
    const std::optional<std::int64_t> free = SystemFileSystem().FreeSpace(mount_point);
    ASSERT_TRUE(free.has_value());
    EXPECT_GT(*free, 0);
    EXPECT_LE(*free, room);

    OpenPair files = OpenForCopy(source, destination, row.resume_at, row.way);
    ASSERT_TRUE(files.source && files.destination);
    const LoopEnd end = CopyUntilEnd(*files.source, *files.destination);
    // The block that fell short says why: the destination's device is full.
    ASSERT_TRUE(end.last.failure);
    EXPECT_FALSE(end.last.failure->source);
    EXPECT_EQ(end.last.failure->kind, ErrorKind::kDiskFull);
    EXPECT_GT(end.last.read, 0);
    EXPECT_LT(end.last.written, end.last.read);
    EXPECT_GT(end.written, 0);
    EXPECT_LT(row.resume_at + end.written, size);
    EXPECT_EQ(FileSize(destination), row.resume_at + end.written);
    EXPECT_TRUE(IsPrefixOf(destination, source));

    // The device is full now: a further write fails before its first byte, as a full disk.
    const std::byte more[] = {std::byte{1}};
    auto written = files.destination->Write(more);
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.status().kind(), ErrorKind::kDiskFull) << written.status().detail();
  }
}

}  // namespace
}  // namespace tarnbeck::platform
