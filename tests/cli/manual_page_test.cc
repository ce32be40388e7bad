// `tarnbeck-cli --help` and its manual page (packaging/man/tarnbeck-cli.1.in) say the same: each
// option of the help is in the page's OPTIONS, named the same, its text beginning with the help's
// words (the page may say more after them); the page has no option the help lacks; the exit
// statuses and the signals are told in the same words.

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/cli_harness.h"
#include "tests/support/test_files.h"

namespace tarnbeck::testing {
namespace {

// Blanks collapsed to one, none at either end, no full stop at the end.
std::string Words(const std::string& text) {
  std::string words = std::regex_replace(text, std::regex(R"(\s+)"), " ");
  words = std::regex_replace(words, std::regex(R"(^ | $)"), "");
  if (words.ends_with('.')) words.pop_back();
  return words;
}

// The help's option lines: "  --name ARG    text" and its continuation lines, by option.
std::map<std::string, std::string> HelpOptions(const std::string& help) {
  std::map<std::string, std::string> options;
  std::istringstream lines(help);
  std::string line;
  std::string current;
  const std::regex option(R"(^  (--\S*(?: [A-Z]+)?)\s{2,}(.*)$)");
  const std::regex continued(R"(^\s{20,}(.*)$)");
  std::smatch match;
  while (std::getline(lines, line)) {
    if (std::regex_match(line, match, option)) {
      current = match[1];
      options[current] = match[2];
    } else if (!current.empty() && std::regex_match(line, match, continued)) {
      options[current] += " " + std::string(match[1]);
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
// (alternating macros such as .BR join theirs), the escapes for a hyphen and quotes undone.
std::string Shown(const std::string& line) {
  std::string text = line;
  const std::regex macro(R"(^\.([A-Z]{1,2})\s*(.*)$)");
  std::smatch match;
  if (std::regex_match(line, match, macro)) {
    const std::string name = match[1];
    std::vector<std::string> args;
    const std::regex arg(R"re("([^"]*)"|(\S+))re");
    const std::string rest = match[2];
    for (auto it = std::sregex_iterator(rest.begin(), rest.end(), arg);
         it != std::sregex_iterator(); ++it) {
      args.push_back((*it)[1].matched ? (*it)[1].str() : (*it)[2].str());
    }
    const bool alternating = name.size() == 2;
    text.clear();
    for (const std::string& a : args) text += (alternating || text.empty() ? "" : " ") + a;
  }
  text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
  text = std::regex_replace(text, std::regex(R"(\\\(lq|\\\(rq)"), "\"");
  text = std::regex_replace(text, std::regex(R"(\\&)"), "");
  return text;
}

// The items (.TP, then its tag line, then its text) of a section of the page, by tag.
std::map<std::string, std::string> PageItems(const std::string& page, const std::string& section) {
  std::map<std::string, std::string> items;
  std::istringstream lines(page);
  std::string line;
  bool inside = false;
  bool tag_next = false;
  std::string current;
  while (std::getline(lines, line)) {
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
  const std::size_t at = page.find(".SH " + section + "\n");
  if (at == std::string::npos) return {};
  const std::size_t start = page.find('\n', at) + 1;
  std::istringstream lines(page.substr(start, page.find("\n.SH", start) - start));
  std::string text;
  std::string line;
  while (std::getline(lines, line)) text += " " + Shown(line);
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
  const std::regex status(R"((\d+) ([^,]+))");
  const std::string list = sentence.substr(sentence.find(':') + 1);
  for (auto it = std::sregex_iterator(list.begin(), list.end(), status);
       it != std::sregex_iterator(); ++it) {
    help_statuses[(*it)[1]] = Words(std::regex_replace((*it)[2].str(), std::regex("^and "), ""));
  }
  EXPECT_EQ(PageItems(page, "EXIT STATUS"), help_statuses);

  EXPECT_EQ(PageSection(page, "SIGNALS"), HelpParagraph(help, "Ctrl+C"));
}

}  // namespace
}  // namespace tarnbeck::testing
