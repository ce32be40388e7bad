// Opening files for the copy: exclusive holds, no truncation, refusals, and reading and writing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_files.h"

namespace tarnbeck::platform {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// The three ways the copy opens a file, so a table row can name one and run it through the same
// steps.
enum class Open { kSource, kDestination, kCreate };

const char* NameOf(Open how) {
  switch (how) {
    case Open::kSource:
      return "OpenSource";
    case Open::kDestination:
      return "OpenDestination";
    case Open::kCreate:
      return "CreateDestination";
  }
  return "?";
}

// Dispatches to the matching FileSystem method. A value outside the enum gets a kUnsupported error
// instead of running off the end of the function.
Result<std::unique_ptr<File>> OpenAs(Open how, const std::string& path) {
  const FileSystem& fs = SystemFileSystem();
  switch (how) {
    case Open::kSource:
      return fs.OpenSource(path);
    case Open::kDestination:
      return fs.OpenDestination(path);
    case Open::kCreate:
      return fs.CreateDestination(path);
  }
  return Status::Error(ErrorKind::kUnsupported, "no such way to open");
}

// A byte view over the string's own storage, not a copy, so the string must live until the write
// that uses the view returns.
std::span<const std::byte> BytesOf(const std::string& text) {
  return std::as_bytes(std::span(text.data(), text.size()));
}

// Two sources may share a file. Any pairing with a destination, opened or created, is refused with
// kSharingViolation while the first handle is open, and succeeds once it is closed.
TEST(OpenFileTest, AFileHeldForWritingCannotBeOpenedAgainUntilReleased) {
  struct Row {
    Open first;
    Open second;
    bool second_opens_while_held;
  };
  const Row rows[] = {
      {Open::kSource, Open::kSource, true},       {Open::kSource, Open::kDestination, false},
      {Open::kDestination, Open::kSource, false}, {Open::kDestination, Open::kDestination, false},
      {Open::kCreate, Open::kSource, false},      {Open::kCreate, Open::kDestination, false},
  };
  const std::string contents = "held contents";
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(NameOf(row.first)) + " then " + NameOf(row.second));
    // A fresh folder for each row means a create row starts with no file, and no handle from an
    // earlier row is still open.
    TempDir dir;
    const std::string path = dir.Path("file");
    // CreateDestination needs the file to be absent, while the other two ways need it present.
    if (row.first != Open::kCreate) WriteFile(path, contents);

    auto first = OpenAs(row.first, path);
    ASSERT_TRUE(first.ok()) << first.status().detail();
    {
      auto second = OpenAs(row.second, path);
      EXPECT_EQ(second.ok(), row.second_opens_while_held) << second.status().detail();
      if (!second.ok()) {
        EXPECT_EQ(second.status().kind(), ErrorKind::kSharingViolation);
      }
    }
    first.value().reset();  // closing releases the lock
    auto after_release = OpenAs(row.second, path);
    EXPECT_TRUE(after_release.ok()) << after_release.status().detail();
    // Neither way of opening truncated the file: it holds the original text, or stays empty where
    // it was created and nothing was written.
    EXPECT_EQ(ReadFile(path), row.first == Open::kCreate ? "" : contents);
  }
}

// Each refusal maps to its own ErrorKind, and its detail names the path.
TEST(OpenFileTest, OpeningsThatFailSayWhy) {
  TempDir dir;
  const std::string file = dir.Path("file");
  const std::string folder = dir.Path("folder");
  const std::string dangling = dir.Path("dangling");
  WriteFile(file, "keep me");
  std::filesystem::create_directory(folder);
  std::filesystem::create_symlink(dir.Path("nothing"), dangling);
  // A name with a part longer than any file system takes.
  const std::string too_long = dir.Path(std::string(300, 'n'));
  // A device node whose device is not there (major 240 is for local use and has no driver here):
  // what a file on a pulled stick or a gone share meets. Made where the test runs as root.
  const std::string gone = dir.Path("gone");
  const bool have_gone = mknod(gone.c_str(), S_IFCHR | 0600, makedev(240, 0)) == 0;

  struct Row {
    Open how;
    std::string path;
    ErrorKind kind;
  };
  // A path through a regular file is kNotFound, and "/dev/null" is kUnsupported. Creating over a
  // dangling link is kAlreadyExists rather than creating the link's target.
  const Row rows[] = {
      {Open::kSource, dir.Path("missing"), ErrorKind::kNotFound},
      {Open::kSource, file + "/below", ErrorKind::kNotFound},
      {Open::kSource, folder, ErrorKind::kIsFolder},
      {Open::kSource, too_long, ErrorKind::kNameTooLong},
      {Open::kSource, "/dev/null", ErrorKind::kUnsupported},
      {Open::kSource, "", ErrorKind::kNotFound},
      {Open::kDestination, dir.Path("missing"), ErrorKind::kNotFound},
      {Open::kDestination, folder, ErrorKind::kIsFolder},
      {Open::kDestination, too_long, ErrorKind::kNameTooLong},
      {Open::kCreate, too_long, ErrorKind::kNameTooLong},
      {Open::kDestination, "/dev/null", ErrorKind::kUnsupported},
      {Open::kCreate, file, ErrorKind::kAlreadyExists},
      {Open::kCreate, folder, ErrorKind::kAlreadyExists},
      {Open::kCreate, dangling, ErrorKind::kAlreadyExists},
      {Open::kCreate, dir.Path("missing/new"), ErrorKind::kNotFound},
  };
  std::vector<Row> all(std::begin(rows), std::end(rows));
  // The kDeviceGone rows are added only where mknod succeeded.
  if (have_gone) {
    all.push_back({Open::kSource, gone, ErrorKind::kDeviceGone});
    all.push_back({Open::kDestination, gone, ErrorKind::kDeviceGone});
  }
  for (const Row& row : all) {
    SCOPED_TRACE(std::string(NameOf(row.how)) + " '" + row.path + "'");
    auto opened = OpenAs(row.how, row.path);
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.status().kind(), row.kind) << opened.status().detail();
    // The detail must contain the path, so a message tells which name failed.
    EXPECT_NE(opened.status().detail().find(row.path), std::string::npos)
        << opened.status().detail();
  }
  EXPECT_EQ(ReadFile(file), "keep me");  // CreateDestination never replaces a file
  EXPECT_TRUE(std::filesystem::is_symlink(dangling));
  // The link was not followed: its target was never created.
  EXPECT_FALSE(std::filesystem::exists(dir.Path("nothing")));
}

// OpenDestination neither truncates nor appends. It starts at position 0 and writes wherever Seek
// puts it, so "abc" at 10 extends "0123456789" to 13 bytes and "XY" at 2 overwrites "23".
TEST(OpenFileTest, OpenDestinationKeepsTheContentsAndWritesWhereItIsPositioned) {
  TempDir dir;
  const std::string path = dir.Path("file");
  WriteFile(path, "0123456789");
  {
    auto opened = SystemFileSystem().OpenDestination(path);
    ASSERT_TRUE(opened.ok()) << opened.status().detail();
  }
  EXPECT_EQ(ReadFile(path), "0123456789");

  auto opened = SystemFileSystem().OpenDestination(path);
  ASSERT_TRUE(opened.ok()) << opened.status().detail();
  File& file = *opened.value();
  std::vector<std::byte> buffer(4);
  auto read = file.Read(buffer);  // opened at position 0
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read.value(), 4);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.data()), 4), "0123");

  ASSERT_TRUE(file.Seek(10).ok());
  auto written = file.Write(BytesOf("abc"));
  ASSERT_TRUE(written.ok()) << written.status().detail();
  EXPECT_EQ(written.value(), 3);
  ASSERT_TRUE(file.Seek(2).ok());
  ASSERT_TRUE(file.Write(BytesOf("XY")).ok());
  EXPECT_EQ(ReadFile(path), "01XY456789abc");
}

// ReadAt reads from the given offset without moving the file position.
TEST(OpenFileTest, ReadAtReadsWhereAskedAndLeavesThePosition) {
  TempDir dir;
  const std::string path = dir.Path("file");
  auto created = SystemFileSystem().CreateDestination(path);
  ASSERT_TRUE(created.ok()) << created.status().detail();
  File& file = *created.value();
  ASSERT_TRUE(file.Write(BytesOf("abcdefgh")).ok());

  struct Row {
    std::int64_t offset;
    std::size_t size;
    std::string expected;
  };
  // Reading 10 bytes from 6 in the 8-byte file returns just "gh". At or past the end the read
  // still succeeds, with 0 bytes.
  const Row rows[] = {{0, 3, "abc"}, {5, 3, "fgh"}, {6, 10, "gh"}, {8, 4, ""}, {20, 4, ""}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.offset);
    std::vector<std::byte> buffer(row.size);
    auto read = file.ReadAt(row.offset, buffer);
    ASSERT_TRUE(read.ok()) << read.status().detail();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.data()),
                          static_cast<std::size_t>(read.value())),
              row.expected);
  }
  // The position is still at the end of what was written.
  ASSERT_TRUE(file.Write(BytesOf("ij")).ok());
  // "ij" landed right after "abcdefgh", so none of the ReadAt calls moved the position.
  EXPECT_EQ(ReadFile(path), "abcdefghij");
}

}  // namespace
}  // namespace tarnbeck::platform
