// `tarnbeck-cli --help` and its manual page (packaging/man/tarnbeck-cli.1.in) say the same: each
// option of the help is in the page's OPTIONS, named the same, its text beginning with the help's
// words (the page may say more after them); the page has no option the help lacks; the exit
// statuses and the signals are told in the same words.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/cli_harness.h"
#include "tests/support/test_files.h"

namespace tarnbeck::testing {
namespace {

// Text helpers without std::regex, whose code GCC 12 warns about in optimised builds.

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Blanks collapsed to one, none at either end, no full stop at the end.
std::string Words(const std::string& text) {
  std::string words;
  for (const char c : text) {
    if (!IsBlank(c)) {
      words += c;
    } else if (!words.empty() && words.back() != ' ') {
      words += ' ';
    }
  }
  if (words.ends_with(' ')) words.pop_back();
  if (words.ends_with('.')) words.pop_back();
  return words;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The help's option lines, "  --name ARG    text" (or "  --name ARG" alone, when it is too long
// for the column, its text on the next lines) and the lines that continue the text (deeper in),
// by option ("--name ARG").
std::map<std::string, std::string> HelpOptions(const std::string& help) {
  std::map<std::string, std::string> options;
  std::string current;
  for (const std::string& line : Lines(help)) {
    const std::size_t gap = line.find("  ", 2);
    if (line.starts_with("  -")) {
      current = line.substr(2, gap == std::string::npos ? std::string::npos : gap - 2);
      options[current] = gap == std::string::npos ? std::string() : line.substr(gap);
    } else if (!current.empty() && line.starts_with(std::string(20, ' '))) {
      options[current] += " " + line;
    } else {
      current.clear();
    }
  }
  for (auto& [name, text] : options) text = Words(text);
  return options;
}

// A paragraph of the help that starts with `start`, to its blank line.
std::string HelpParagraph(const std::string& help, const std::string& start) {
  const std::size_t at = help.find(start);
  if (at == std::string::npos) return {};
  return Words(help.substr(at, help.find("\n\n", at) - at));
}

// The text a line of the page's roff source shows: a macro's arguments without their quotes
// (the two-letter font macros such as .BR join theirs), the escapes for a hyphen, the quotes and
// the zero-width space undone.
std::string Shown(const std::string& line) {
  std::string text = line;
  const std::size_t name_end = std::min(line.find(' '), line.size());
  if (line.starts_with(".") && name_end > 1 && name_end <= 3) {
    const bool joined = name_end == 3;
    std::vector<std::string> args;
    for (std::size_t i = name_end; i < line.size();) {
      if (line[i] == ' ') {
        ++i;
      } else if (line[i] == '"') {
        const std::size_t close = std::min(line.find('"', i + 1), line.size());
        args.push_back(line.substr(i + 1, close - i - 1));
        i = close + 1;
      } else {
        const std::size_t blank = std::min(line.find(' ', i), line.size());
        args.push_back(line.substr(i, blank - i));
        i = blank;
      }
    }
    text.clear();
    for (const std::string& arg : args) text += (joined || text.empty() ? "" : " ") + arg;
  }
  text = Replaced(text, "\\-", "-");
  text = Replaced(text, "\\(lq", "\"");
  text = Replaced(text, "\\(rq", "\"");
  return Replaced(text, "\\&", "");
}

// The items (.TP, then its tag line, then its text) of a section of the page, by tag.
std::map<std::string, std::string> PageItems(const std::string& page, const std::string& section) {
  std::map<std::string, std::string> items;
  bool inside = false;
  bool tag_next = false;
  std::string current;
  for (const std::string& line : Lines(page)) {
    if (line.starts_with(".SH")) {
      inside = line == ".SH " + section;
      current.clear();
    } else if (!inside) {
      continue;
    } else if (line == ".TP") {
      tag_next = true;
    } else if (tag_next) {
      current = Words(Shown(line));
      items[current];
      tag_next = false;
    } else if (line == ".PP") {
      current.clear();
    } else if (!current.empty()) {
      items[current] += " " + Shown(line);
    }
  }
  for (auto& [tag, text] : items) text = Words(text);
  return items;
}

// The text of a section of the page that has no items.
std::string PageSection(const std::string& page, const std::string& section) {
  std::string text;
  bool inside = false;
  for (const std::string& line : Lines(page)) {
    if (line.starts_with(".SH")) {
      inside = line == ".SH " + section;
    } else if (inside) {
      text += " " + Shown(line);
    }
  }
  return Words(text);
}

class ManualPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const CliRun run = RunCli({"--help"});
    ASSERT_TRUE(run.status.Exited(0)) << Describe(run.status);
    help = run.out;
    page = ReadFile(std::string(TARNBECK_SOURCE_DIR) + "/packaging/man/tarnbeck-cli.1.in");
  }
  std::string help;
  std::string page;
};

TEST_F(ManualPageTest, EveryOptionIsInBothInTheSameWords) {
  const auto help_options = HelpOptions(help);
  const auto page_options = PageItems(page, "OPTIONS");
  ASSERT_GE(help_options.size(), 6u) << help;
  for (const auto& [name, text] : help_options) {
    SCOPED_TRACE(name);
    const auto in_page = page_options.find(name);
    ASSERT_NE(in_page, page_options.end()) << "not in the manual page";
    EXPECT_TRUE(in_page->second.starts_with(text))
        << "the page says: " << in_page->second << "\nthe help says: " << text;
  }
  for (const auto& [name, text] : page_options) {
    EXPECT_TRUE(help_options.contains(name)) << name << " is in the manual page only";
  }
}

TEST_F(ManualPageTest, ExitStatusesAndSignalsAreToldAlike) {
  // "Exit status: 0 when ..., 1 when ..., 2 on ..., 130 when ...".
  const std::string sentence = HelpParagraph(help, "Exit status:");
  ASSERT_FALSE(sentence.empty()) << help;
  std::map<std::string, std::string> help_statuses;
  std::istringstream list(sentence.substr(sentence.find(':') + 1));
  for (std::string item; std::getline(list, item, ',');) {
    item = Words(item);
    if (item.starts_with("and ")) item.erase(0, 4);
    const std::size_t blank = item.find(' ');
    help_statuses[item.substr(0, blank)] = item.substr(blank + 1);
  }
  EXPECT_EQ(PageItems(page, "EXIT STATUS"), help_statuses);

  EXPECT_EQ(PageSection(page, "SIGNALS"), HelpParagraph(help, "Ctrl+C"));
}

}  // namespace
}  // namespace tarnbeck::testing
