// What the file system tells and does by name: sizes, existence, folders, removal, free space,
// the temp folder, the executable and full paths.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/file_system.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_files.h"

namespace tarnbeck::platform {
namespace {

using testing::ScopedEnv;
using testing::TempDir;
using testing::WriteFile;
using testing::WriteRandomFile;

TEST(FileSystemNamesTest, SizeAndKindByName) {
  TempDir dir;
  WriteRandomFile(dir.Path("file"), 12345);
  WriteFile(dir.Path("empty"), "");
  std::filesystem::create_directory(dir.Path("folder"));
  std::filesystem::create_symlink(dir.Path("file"), dir.Path("link"));

  struct Row {
    std::string path;
    std::int64_t size;
    bool file;
    bool folder;
  };
  const Row rows[] = {
      {dir.Path("file"), 12345, true, false}, {dir.Path("empty"), 0, true, false},
      {dir.Path("link"), 12345, true, false},  // a link stands for what it points to
      {dir.Path("folder"), 0, false, true},   {dir.Path("folder/"), 0, false, true},
      {dir.Path("missing"), 0, false, false}, {dir.Path("file/below"), 0, false, false},
      {"/dev/null", 0, false, false},         {"", 0, false, false},
  };
  // SystemFileSystem() is a reference to a shared object, so the same instance answers every row
  // below.
  const FileSystem& fs = SystemFileSystem();
  for (const Row& row : rows) {
    // The path is quoted so that a failure on the empty row shows as '' and is not lost in the
    // trace.
    SCOPED_TRACE("'" + row.path + "'");
    // A name that is not a regular file gives size 0, whether it is a folder, missing, a path
    // through a file, a device node or empty. A zero size alone therefore cannot tell an empty
    // file from a missing one.
    EXPECT_EQ(fs.SizeByName(row.path), row.size);
    EXPECT_EQ(fs.FileExists(row.path), row.file);
    // "folder/" with its trailing separator counts as the same folder. "file/below" is neither a
    // file nor a folder, because a file cannot have children.
    EXPECT_EQ(fs.DirectoryExists(row.path), row.folder);
  }
}

// CreateDirectory makes exactly one level and fails on a folder that already exists. RemoveFile
// takes only files: it reports a folder as kIsFolder and leaves it in place.
TEST(FileSystemNamesTest, CreatesFoldersAndRemovesOnlyFiles) {
  TempDir dir;
  const FileSystem& fs = SystemFileSystem();
  const std::string folder = dir.Path("folder");
  ASSERT_TRUE(fs.CreateDirectory(folder).ok());
  EXPECT_TRUE(fs.DirectoryExists(folder));

  Status again = fs.CreateDirectory(folder);
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.kind(), ErrorKind::kAlreadyExists);
  // The parent "missing" does not exist, so the call reports kNotFound instead of creating the
  // folders in between.
  Status orphan = fs.CreateDirectory(dir.Path("missing/child"));
  ASSERT_FALSE(orphan.ok());
  EXPECT_EQ(orphan.kind(), ErrorKind::kNotFound);

  const std::string file = folder + "/file";
  WriteFile(file, "x");
  ASSERT_TRUE(fs.RemoveFile(file).ok());
  EXPECT_FALSE(fs.FileExists(file));
  // A second removal of the same name is a kNotFound error, not a silent success.
  Status missing = fs.RemoveFile(file);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.kind(), ErrorKind::kNotFound);
  Status of_folder = fs.RemoveFile(folder);
  ASSERT_FALSE(of_folder.ok());
  EXPECT_EQ(of_folder.kind(), ErrorKind::kIsFolder);
  EXPECT_TRUE(fs.DirectoryExists(folder));
}

TEST(FileSystemNamesTest, FreeSpaceOfAFolder) {
  TempDir dir;
  const FileSystem& fs = SystemFileSystem();
  // FreeSpace answers for an existing folder with a positive byte count.
  const std::optional<std::int64_t> free = fs.FreeSpace(dir.path());
  ASSERT_TRUE(free.has_value());
  EXPECT_GT(*free, 0);
  // A missing folder and the empty name give no value at all rather than 0, so callers must check
  // has_value before using the count.
  EXPECT_FALSE(fs.FreeSpace(dir.Path("missing")).has_value());
  EXPECT_FALSE(fs.FreeSpace("").has_value());
}

// TempFolder reads TMPDIR. Unset or empty falls back to "/tmp/", and any run of trailing
// separators becomes exactly one, so "/var/x" and "/var/x//" both give "/var/x/". The root "/"
// stays "/".
TEST(FileSystemNamesTest, TempFolderFollowsTmpdirWithOneTrailingSeparator) {
  struct Row {
    std::optional<std::string> tmpdir;
    std::string expected;
  };
  const Row rows[] = {
      {std::nullopt, "/tmp/"}, {"", "/tmp/"},           {"/var/x", "/var/x/"},
      {"/var/x/", "/var/x/"},  {"/var/x//", "/var/x/"}, {"/", "/"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tmpdir.value_or("(unset)"));
    // The ScopedEnv is declared inside the loop body, so each row sets, or for nullopt unsets,
    // TMPDIR just for the TempFolder call that follows.
    ScopedEnv tmpdir("TMPDIR", row.tmpdir);
    EXPECT_EQ(SystemFileSystem().TempFolder(), row.expected);
  }
}

TEST(FileSystemNamesTest, ExecutablePathNamesThisTest) {
  const std::string path = SystemFileSystem().ExecutablePath();
  // The match is against the canonical form, so ExecutablePath must be absolute, with links and
  // dot components resolved.
  EXPECT_EQ(path, std::filesystem::canonical(TARNBECK_TEST_BINARY).string());
}

// FullPathName works on the text alone. ".." drops the component before it even when that
// component does not exist, so "missing/../../x" gives parent + "/x". A trailing '/' is kept
// ("a/") but a trailing "." is not ("a/."), repeated separators collapse, ".." at the root stays
// "/", and "" stays "".
TEST(FileSystemNamesTest, FullPathNameResolvesAgainstTheCurrentFolderAsText) {
  const std::string current = std::filesystem::current_path().string();
  ASSERT_NE(current, "/") << "the relative rows need a current folder below the root";
  // For current "/home/u" the parent is "/home". For "/home", rfind gives 0 and the parent is
  // empty, which the ".." row maps to "/".
  const std::string parent = current.substr(0, current.rfind('/'));
  struct Row {
    std::string path;
    std::string expected;
  };
  const Row rows[] = {
      {"a/b", current + "/a/b"},
      {".", current},
      {"./", current + "/"},
      {"..", parent.empty() ? "/" : parent},
      {"a/../b", current + "/b"},
      {"a/", current + "/a/"},
      {"a/.", current + "/a"},
      {"missing/../../x", parent + "/x"},
      {"/", "/"},
      {"/..", "/"},
      {"/a/./b/../c", "/a/c"},
      {"/a/b/", "/a/b/"},
      {"//a//b", "/a/b"},
      {"", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("'" + row.path + "'");
    EXPECT_EQ(SystemFileSystem().FullPathName(row.path), row.expected);
  }
  // Resolving names must not change the process's current folder.
  EXPECT_EQ(std::filesystem::current_path().string(), current);
}

// StoredName gives the last component of a name that exists, or nullopt when nothing is there. A
// dangling link counts as existing, so the link itself is examined, not its target. "/" gives "".
// A trailing separator is ignored.
TEST(FileSystemNamesTest, StoredNameIsTheLastComponentOfSomethingThatExists) {
  TempDir dir;
  WriteFile(dir.Path("File.Txt"), "");
  std::filesystem::create_symlink(dir.Path("nothing"), dir.Path("dangling"));
  struct Row {
    std::string path;
    std::optional<std::string> expected;
  };
  const Row rows[] = {
      {dir.Path("File.Txt"), "File.Txt"},
      {dir.path() + "/", dir.path().substr(dir.path().rfind('/') + 1)},
      {dir.Path("dangling"), "dangling"},  // the link itself exists
      {dir.Path("missing"), std::nullopt},
      {"/", ""},
      {"", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("'" + row.path + "'");
    EXPECT_EQ(SystemFileSystem().StoredName(row.path), row.expected);
  }
}

TEST(FileSystemNamesTest, ANameHoldingANulNamesNoFile) {
  // The system would read such a name up to the NUL: another file than the one named.
  TempDir dir;
  const std::string real = dir.Path("a");
  WriteFile(real, "contents");
  // The name is "<dir>/a", then a NUL, then "b". Read up to the NUL it would name the real file
  // "a", so every call below must fail rather than touch "a".
  const std::string cut = real + std::string(1, '\0') + "b";
  EXPECT_FALSE(SystemFileSystem().FileExists(cut));
  EXPECT_EQ(SystemFileSystem().SizeByName(cut), 0);
  EXPECT_FALSE(SystemFileSystem().StoredName(cut).has_value());
  auto source = SystemFileSystem().OpenSource(cut);
  ASSERT_FALSE(source.ok());
  // OpenSource in particular reports this as kNotFound.
  EXPECT_EQ(source.status().kind(), ErrorKind::kNotFound);
  EXPECT_FALSE(SystemFileSystem().OpenDestination(cut).ok());
  EXPECT_FALSE(SystemFileSystem().ReadWholeFile(cut, 100).ok());
  EXPECT_FALSE(SystemFileSystem().RemoveFile(cut).ok());
  EXPECT_FALSE(SystemFileSystem().ReplaceFile(cut, "new").ok());
  // The failed remove and replace left the real file's contents as they were.
  EXPECT_EQ(testing::ReadFile(real), "contents");
  EXPECT_FALSE(
      SystemFileSystem().CreateDestination(dir.Path("new") + std::string(1, '\0') + "x").ok());
  // Nothing was created under the part of the name before the NUL.
  EXPECT_FALSE(std::filesystem::exists(dir.Path("new")));
}

}  // namespace
}  // namespace tarnbeck::platform
