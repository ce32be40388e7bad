// The job's source list: one text that names every source file of the job.
//
// Two forms. Single path: one full path, no CR. Folder form: a folder ending with the path
// separator, then a CR and a name for each file ("folder/" CR "a" CR "b"), with no CR at the end;
// the folder is the common directory of every item. A name never holds a CR, but a name taken from
// a list file may hold a relative folder part. The count of items is the number of CRs, and 1
// when there is none. Pure text functions; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarnbeck::engine {

inline constexpr char kCR = '\r';

// A source list: its text and the number of its items (at least 1).
struct SourceListText {
  std::string text;
  int count = 1;
  bool operator==(const SourceListText&) const = default;
};

// The number of CRs in `text`; 1 when there is none.
int CountSourceItems(std::string_view text);

// Item n (from 1) of `list`: the text before the first CR followed by the n-th name; the whole
// text in the single-path form. Empty when n is below 1 or above `count`.
std::string GetSourceItem(std::string_view list, int count, int n);

// Items 1 to `count` of `list`, as GetSourceItem gives them, in one pass over the text.
std::vector<std::string> SplitSourceItems(std::string_view list, int count);

// What the source box shows for a list: item 1 when `count` is 1; otherwise every item in double
// quotes, one after the other with nothing between them. For display only.
std::string FormatSourceBox(std::string_view list, int count);

// The destination file of `source` in `folder`: the folder without one trailing separator, a
// separator, and the source's file name (the text after its last separator). A folder text
// with two trailing separators keeps one of them.
std::string MakeDestinationPath(std::string_view source, std::string_view folder);

}  // namespace tarnbeck::engine
