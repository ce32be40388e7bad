/*
 * Tests a list format in which text with no CR is one whole path, while text with CRs starts with
 * a folder that is joined to each CR-separated name that follows. Items are numbered from 1
 * against a count the caller passes in, and that count, not the text, bounds the valid numbers.
 * Splitting the whole list must give the same items as fetching them one at a time. A second part
 * checks how one source's last name is placed into a destination folder.
 */
#include "engine/source_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/test_files.h"

namespace tarnbeck::engine {
namespace {

TEST(SourceListTest, ItemsOfBothForms) {
  struct Case {
    std::string list;
    int count;
    int n;
    std::string item;
  };
  // Any number outside 1..count gives an empty item. If the number is inside the count but past
  // the names in the text, the folder comes back alone: "/data/\ra\rb" with count 5 and n 3 gives
  // "/data/".
  const Case cases[] = {
      {"", 1, 1, ""},
      {"/data/a.txt", 1, 1, "/data/a.txt"},
      {"/data/a.txt", 1, 2, ""},
      {"/data/\ra.txt\rb.txt", 2, 1, "/data/a.txt"},
      {"/data/\ra.txt\rb.txt", 2, 2, "/data/b.txt"},
      {"/data/\ra.txt\rb.txt", 2, 3, ""},
      {"/data/\ra.txt\rb.txt", 2, 0, ""},
      {"/data/\ra.txt", 1, 1, "/data/a.txt"},  // one name: one item, folder and name
      {"/\ra\rb", 2, 2, "/b"},
      {"/data/\rsub/c.txt", 1, 1, "/data/sub/c.txt"},
      // The bound is the count given, not the count of the text.
      {"/data/\ra\rb\rc", 2, 3, ""},
      {"/data/\ra\rb", 5, 3, "/data/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list + " #" + std::to_string(c.n));
    EXPECT_EQ(GetSourceItem(c.list, c.count, c.n), c.item);
  }
}

TEST(SourceListTest, SplittingGivesEveryItemAsTakingThemOneByOne) {
  struct Case {
    std::string list;
    int count;
  };
  for (const Case& c :
       {Case{"", 1}, Case{"/a", 1}, Case{"/a", 3}, Case{"/d/\ra\rb", 2}, Case{"/d/\ra\rb\rc", 2},
        Case{"/d/\ra\rb", 5}, Case{"/d/\r\rb", 2}, Case{"/d/\ra", 0}}) {
    SCOPED_TRACE(c.list + " count " + std::to_string(c.count));
    const std::vector<std::string> items = SplitSourceItems(c.list, c.count);
    // The vector's length follows the given count, clamped at zero, so count 0 gives no items and
    // the loop below never runs. Count 3 on "/a" gives three entries, matching GetSourceItem's
    // answers for n 1 to 3.
    ASSERT_EQ(items.size(), static_cast<std::size_t>(std::max(c.count, 0)));
    for (int n = 1; n <= c.count; ++n) {
      EXPECT_EQ(items[static_cast<std::size_t>(n - 1)], GetSourceItem(c.list, c.count, n)) << n;
    }
  }
}

// The leading folder segment is not counted as an item, so "/d/\ra" holds one CR and counts 1, and
// text with no CR also counts 1.
TEST(SourceListTest, CountIsTheNumberOfCRsAndAtLeastOne) {
  EXPECT_EQ(CountSourceItems(""), 1);
  EXPECT_EQ(CountSourceItems("/a"), 1);
  EXPECT_EQ(CountSourceItems("/d/\ra"), 1);
  EXPECT_EQ(CountSourceItems("/d/\ra\rb\rc"), 3);
}

TEST(SourceListTest, TheSourceBoxQuotesEveryItemOfALargerList) {
  EXPECT_EQ(FormatSourceBox("/data/a.txt", 1), "/data/a.txt");
  // A folder with a single name is shown joined and unquoted, as a plain path is. Two or more
  // items are each quoted and placed side by side with no separator.
  EXPECT_EQ(FormatSourceBox("/data/\ra.txt", 1), "/data/a.txt");
  EXPECT_EQ(FormatSourceBox("/data/\ra.txt\rb.txt", 2), "\"/data/a.txt\"\"/data/b.txt\"");
  EXPECT_EQ(FormatSourceBox("", 1), "");
}

TEST(SourceListTest, DestinationPaths) {
  struct Case {
    std::string source;
    std::string folder;
    std::string dest;
  };
  // The destination is the folder joined with only the last name of the source. One trailing
  // separator on the folder is dropped, so "/" gives "/a.txt", and a relative folder stays
  // relative.
  const Case cases[] = {
      {"/data/a.txt", "/backup", "/backup/a.txt"},
      {"/data/a.txt", "/backup/", "/backup/a.txt"},
      {"/data/a.txt", "/backup//", "/backup//a.txt"},  // only one separator is removed
      {"/data/a.txt", "/", "/a.txt"},
      {"a.txt", "/backup", "/backup/a.txt"},  // a bare name typed in the box
      {"/data/sub/c.txt", "/backup", "/backup/c.txt"},
      {"/data/a.txt", "rel", "rel/a.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source + " in " + c.folder);
    // Source, folder and expected path all pass through the same testing::NativePath, so each case
    // can be written with '/'.
    EXPECT_EQ(MakeDestinationPath(testing::NativePath(c.source), testing::NativePath(c.folder)),
              testing::NativePath(c.dest));
  }
}

}  // namespace
}  // namespace tarnbeck::engine
