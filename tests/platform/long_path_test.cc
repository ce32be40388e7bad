// Paths split into components and expanded to the names stored on disk.
#include "platform/long_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "platform/file_system.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_files.h"

namespace tarnbeck::platform {
namespace {

using testing::TempDir;
using testing::WriteFile;

// TakePathComponent cuts the text up to the first '/' out of its argument and returns it, dropping
// only that one separator. So "a//b" leaves "/b", a leading '/' gives an empty component ("/a/b"
// gives "" and "a/b"), and "a/" leaves an empty rest.
TEST(LongPathTest, TakePathComponent) {
  struct Row {
    std::string path;
    std::string component;
    std::string rest;
  };
  const Row rows[] = {
      {"", "", ""},          {"a", "a", ""},      {"a/b", "a", "b"},
      {"a/b/c", "a", "b/c"}, {"a/", "a", ""},     {"/a/b", "", "a/b"},
      {"/", "", ""},         {"a//b", "a", "/b"}, {"//server/share/x", "", "/server/share/x"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("'" + row.path + "'");
    std::string rest = row.path;
    EXPECT_EQ(TakePathComponent(rest), row.component);
    EXPECT_EQ(rest, row.rest);
  }
}

// ExpandLongPath makes a relative path absolute against the current folder, resolves "." and "..",
// and drops trailing separators. For example, "d/./x/../f" gives "d/f". Components that do not
// exist are kept as written, and "" stays "".
TEST(LongPathTest, ExpandLongPathOnTheRealFileSystem) {
  TempDir dir;
  std::filesystem::create_directory(dir.Path("d"));
  WriteFile(dir.Path("d/f"), "");
  const std::string current = std::filesystem::current_path().string();
  struct Row {
    std::string path;
    std::string expected;
  };
  const Row rows[] = {
      {"/", "/"},
      {dir.Path("d/"), dir.Path("d")},
      {dir.Path("d/./x/../f"), dir.Path("d/f")},
      {dir.Path("d/missing"), dir.Path("d/missing")},
      {dir.Path("missing/also/"), dir.Path("missing/also")},
      {".", current},
      {"x/../y/", current + "/y"},
      {"", ""},
  };
  const FileSystem& fs = SystemFileSystem();
  for (const Row& row : rows) {
    SCOPED_TRACE("'" + row.path + "'");
    EXPECT_EQ(ExpandLongPath(fs, row.path), row.expected);
  }
}

// A file system that stores some names in other letter cases than they are asked for, as a
// case-insensitive volume does.
class StoredNames : public FileSystemWrapper {
 public:
  // Every call except StoredName goes through to the real system file system.
  StoredNames() : FileSystemWrapper(SystemFileSystem()) {}
  // Keys match exactly, letter case included, so "/docs" and "/Docs" are different entries. A name
  // without an entry gives nullopt.
  std::optional<std::string> StoredName(const std::string& path) const override {
    const auto found = names_.find(path);
    if (found == names_.end()) return std::nullopt;
    return found->second;
  }

 private:
  // "/" maps to "", as the real StoredName gives for the root.
  std::map<std::string, std::string> names_ = {
      {"/", ""}, {"/docs", "Docs"}, {"/Docs/readme.txt", "ReadMe.txt"}};
};

// For "/docs/readme.txt", LongNameOf gives "readme.txt" because that exact key is absent.
// ExpandLongPath still yields "/Docs/ReadMe.txt", which only the key "/Docs/readme.txt" supplies,
// so each later component is looked up under the already expanded prefix. Components with no
// stored name, such as "new" and "other", are kept as written.
TEST(LongPathTest, ComponentsAreWrittenAsStored) {
  const StoredNames fs;
  struct Row {
    std::string path;
    std::string long_name;
    std::string expanded;
  };
  const Row rows[] = {
      {"/docs", "Docs", "/Docs"},
      {"/docs/readme.txt", "readme.txt", "/Docs/ReadMe.txt"},
      {"/docs/readme.txt/new", "new", "/Docs/ReadMe.txt/new"},
      {"/Docs/readme.txt", "ReadMe.txt", "/Docs/ReadMe.txt"},
      {"/other/readme.txt", "readme.txt", "/other/readme.txt"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    EXPECT_EQ(LongNameOf(fs, row.path), row.long_name);
    EXPECT_EQ(ExpandLongPath(fs, row.path), row.expanded);
  }
}

}  // namespace
}  // namespace tarnbeck::platform
