// The source list built from a list file of real files, and which files are read as lists.
#include "settings/list_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "platform/file_system.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_files.h"

namespace tarnbeck::settings {
namespace {

using namespace std::string_literals;
using testing::TempDir;
using testing::WriteFile;

// The real file system, with relative names taken against `folder` in place of the current
// directory, so that a relative line can name a real file of the test.
class RelativeTo : public platform::FileSystemWrapper {
 public:
  explicit RelativeTo(std::string folder)
      : FileSystemWrapper(platform::SystemFileSystem()), folder_(std::move(folder)) {}

  bool FileExists(const std::string& path) const override {
    // An empty or absolute name goes to the real file system as given; any other name is joined to
    // the folder first, so "a.txt" with folder "/t" is checked as "/t" plus the separator plus
    // "a.txt".
    if (path.empty() || testing::FsPath(path).is_absolute()) return target().FileExists(path);
    return target().FileExists(folder_ + platform::kPathSeparator + path);
  }

 private:
  // The folder that relative names are taken against. It is set once in the constructor and never
  // changed.
  std::string folder_;
};

// Every "@" of `text` replaced by `folder`.
std::string Expand(const std::string& text, const std::string& folder) {
  // The result is built one character at a time, so every "@" is replaced, however many there are,
  // and text without one comes back unchanged. For example, "@/a.txt" with folder "/t" becomes
  // "/t/a.txt".
  std::string expanded;
  for (const char c : text) {
    if (c == '@') {
      expanded += folder;
    } else {
      expanded += c;
    }
  }
  return expanded;
}

// Each case gives the text of a list file and the source list expected from it. The expected text
// is the folder of the first existing file, then each kept name relative to that folder, with a CR
// before each name; the expected count is the number of names.
TEST(ListFileTest, SourceListsFromListsOfRealFiles) {
  // "@" stands for a folder holding a.txt, b.txt, c.txt, sub/d.txt and the folder empty/.
  struct Case {
    std::string name;
    std::string list_file;
    std::string text;
    int count;
  };
  // Lines before the first existing file are dropped, but later lines are kept whether or not they
  // exist. A line outside the chosen folder, a line equal to the folder, an empty line and a line
  // holding a NUL are all dropped. With no usable line the text is "" and the count is 1. In
  // "first existing file in a subfolder", the folder becomes "@/sub/", so "@/a.txt" is dropped
  // while the missing "@/sub/x" is kept.
  const Case cases[] = {
      {"CR LF ends", "@/a.txt\r\n@/b.txt\r\n@/c.txt\r\n", "@/\ra.txt\rb.txt\rc.txt", 3},
      {"LF ends", "@/a.txt\n@/b.txt\n@/c.txt\n", "@/\ra.txt\rb.txt\rc.txt", 3},
      {"CR ends", "@/a.txt\r@/b.txt\r@/c.txt\r", "@/\ra.txt\rb.txt\rc.txt", 3},
      {"no final line end", "@/a.txt\r\n@/b.txt\r\n@/c.txt", "@/\ra.txt\rb.txt\rc.txt", 3},
      {"mixed ends", "@/a.txt\r\r\n@/b.txt\n\r@/c.txt", "@/\ra.txt\rb.txt\rc.txt", 3},
      {"one file", "@/a.txt\r\n", "@/\ra.txt", 1},
      {"empty text", "", "", 1},
      {"only line ends", "\r\n\r\n\n", "", 1},
      {"leading missing files skipped", "@/gone1\r\n@/gone2\r\n@/a.txt\r\n@/b.txt\r\n@/c.txt\r\n",
       "@/\ra.txt\rb.txt\rc.txt", 3},
      {"all missing", "@/gone1\r\n@/gone2\r\n", "", 1},
      {"one character left", "@/gone1\r\nx", "", 1},
      {"one separator left", "@/gone1\r\n/", "", 1},
      {"a leading folder is no file", "@/empty\r\n@/a.txt\r\n", "@/\ra.txt", 1},
      {"empty lines in the middle", "@/a.txt\r\n\r\n\n\r@/b.txt\r\n", "@/\ra.txt\rb.txt", 2},
      {"line shorter than the folder", "@/a.txt\r\n/x\r\n@/b.txt", "@/\ra.txt\rb.txt", 2},
      {"line of another folder", "@/a.txt\r\n/elsewhere/x.txt\r\n@x/b.txt\r\n@/b.txt",
       "@/\ra.txt\rb.txt", 2},
      {"line equal to the folder", "@/a.txt\r\n@/\r\n@/b.txt", "@/\ra.txt\rb.txt", 2},
      {"relative first line skipped", "a.txt\r\n@/b.txt\r\n@/c.txt\r\n", "@/\rb.txt\rc.txt", 2},
      {"relative folder part kept", "@/a.txt\r\n@/sub/d.txt\r\n", "@/\ra.txt\rsub/d.txt", 2},
      {"first existing file in a subfolder", "@/gone\r\n@/sub/d.txt\r\n@/a.txt\r\n@/sub/x",
       "@/sub/\rd.txt\rx", 2},
      {"later missing files kept", "@/a.txt\r\n@/gone.txt\r\n@/b.txt\r\n",
       "@/\ra.txt\rgone.txt\rb.txt", 3},
      // A NUL would make the system read a shorter name: such a line is no name at all.
      {"line with a NUL skipped", "@/a.txt\r\n@/b.txt\0x\r\n@/c.txt"s, "@/\ra.txt\rc.txt", 2},
      {"first line with a NUL skipped", "@/a.txt\0x\r\n@/b.txt"s, "@/\rb.txt", 1},
  };

  // Each file holds its own name. The folder empty/ exists so that a line naming a folder can be
  // told apart from a line naming a file.
  TempDir dir;
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) WriteFile(dir.Path(name), name);
  std::filesystem::create_directory(dir.Path("sub"));
  std::filesystem::create_directory(dir.Path("empty"));
  WriteFile(dir.Path("sub/d.txt"), "d");
  // Relative lines resolve against the test folder, so "a.txt" does exist here. In "relative first
  // line skipped", a.txt is therefore dropped because it is relative, not because it is missing.
  const RelativeTo fs(dir.path());

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // NativePath is applied to the case text before "@" is expanded, so the temporary folder's own
    // path is never passed through NativePath.
    const ListFileSourceList list =
        SourceListFromListFile(Expand(testing::NativePath(c.list_file), dir.path()), fs);
    EXPECT_EQ(list.text, Expand(testing::NativePath(c.text), dir.path()));
    EXPECT_EQ(list.count, c.count);
  }
}

// Taken together, the cases accept a path only when it lies directly in the temporary folder and
// ends in ".tmp" in any letter case. The folder must match with its exact case and must end in a
// separator.
TEST(ListFileTest, TempListFiles) {
  struct Case {
    std::string path;
    std::string temp_folder;
    bool list;
  };
  // "/tmp/sub/x.tmp" and "/tmp//x.tmp" fail because what follows the folder must be a bare name.
  // "/tmp/x.tmp" with folder "/tmp" fails because that folder lacks the trailing separator. The
  // bare name ".tmp" inside the folder counts, and an empty folder matches nothing.
  const Case cases[] = {
      {"/tmp/x.tmp", "/tmp/", true},
      {"/tmp/X.TMP", "/tmp/", true},
      {"/tmp/x.Tmp", "/tmp/", true},
      {"/tmp/.tmp", "/tmp/", true},
      {"/x.tmp", "/", true},
      {"/tmp/x.txt", "/tmp/", false},
      {"/tmp/x.tmp.txt", "/tmp/", false},
      {"/tmp/xtmp", "/tmp/", false},
      {"/tmp/sub/x.tmp", "/tmp/", false},
      {"/tmp//x.tmp", "/tmp/", false},
      {"/TMP/x.tmp", "/tmp/", false},
      {"/tmp/x.tmp", "/TMP/", false},
      {"/tmp/x.tmp", "/tmp", false},
      {"tmp/x.tmp", "/tmp/", false},
      {"/tm", "/tmp/", false},
      {".tmp", "/tmp/", false},
      {"x.tmp", "", false},
      {"", "/tmp/", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " in " + c.temp_folder);
    EXPECT_EQ(IsTempListFile(testing::NativePath(c.path), testing::NativePath(c.temp_folder)),
              c.list);
  }
}

}  // namespace
}  // namespace tarnbeck::settings
