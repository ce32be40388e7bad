#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarnbeck::platform {
namespace {

using namespace std::string_literals;

TEST(CommandLineTest, SplitsByTheWindowsRules) {
  struct Case {
    std::string text;
    std::vector<std::string> parameters;
  };
  const Case cases[] = {
      {"", {}},
      {" \t\r\n", {}},
      {"prog", {"prog"}},
      {"prog a b", {"prog", "a", "b"}},
      {"  prog   a  ", {"prog", "a"}},
      // Every character from 1 to 32 is a blank; 33 and above are not.
      {"prog\001a\037b c!", {"prog", "a", "b", "c!"}},
      {"prog\ta\nb\rc\vd", {"prog", "a", "b", "c", "d"}},
      // Characters above 127 are part of a parameter.
      {"prog \xd0\xb4\xd0\xb0 \xff", {"prog", "\xd0\xb4\xd0\xb0", "\xff"}},
      // A quoted stretch holds blanks; a parameter in quotes loses them.
      {"\"C:\\Program Files\\x.exe\" a", {"C:\\Program Files\\x.exe", "a"}},
      {"prog \"a b\" c", {"prog", "a b", "c"}},
      {"prog \"a\tb\"", {"prog", "a\tb"}},
      // Only the first and the last quote go; quotes inside stay.
      {"\"C:\\Program Files\\x.exe\" a\"b c\"d", {"C:\\Program Files\\x.exe", "a\"b c\"d"}},
      {"prog \"a\"b\"c\"", {"prog", "a\"b\"c"}},
      {"prog \"a\"\"b\"", {"prog", "a\"\"b"}},
      {"prog \"a\"b", {"prog", "\"a\"b"}},
      {"prog a\"b\"", {"prog", "a\"b\""}},
      {"prog a\"\"b", {"prog", "a\"\"b"}},
      {"prog a\"\"", {"prog", "a\"\""}},
      // An empty pair of quotes where a parameter would start is a blank.
      {"a \"\" b", {"a", "b"}},
      {"a \"\"b", {"a", "b"}},
      {"a\"\" b", {"a\"\"", "b"}},
      {"\"\" prog", {"prog"}},
      {"prog \"\"", {"prog"}},
      {"prog \"\"\"\" x", {"prog", "x"}},
      {"\"\"", {}},
      {"prog \"\"\"x\"", {"prog", "x"}},
      // A quote left open runs to the end of the text, blanks included, and is kept.
      {"prog \"a b", {"prog", "\"a b"}},
      {"prog a\"b c", {"prog", "a\"b c"}},
      {"prog \"", {"prog", "\""}},
      {"prog \"\"\"", {"prog", "\""}},
      {"prog \"a b\"c\" d", {"prog", "\"a b\"c\" d"}},
      {"prog \"a b\"c\" d\"", {"prog", "a b\"c\" d"}},
      // A NUL ends the text.
      {"prog a\0b c"s, {"prog", "a"}},
      {"prog \"a\0b\" c"s, {"prog", "\"a"}},
      {"\0prog"s, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("[" + c.text + "]");
    EXPECT_EQ(SplitCommandLine(c.text), c.parameters);
  }
}

TEST(CommandLineTest, AHandOverOfSourceDestinationAndStart) {
  EXPECT_EQ(
      SplitCommandLine(
          "\"C:\\Program Files\\Tarnbeck\\tarnbeck.exe\" \"C:\\My Files\\a.txt\" D:\\ /start"),
      (std::vector<std::string>{"C:\\Program Files\\Tarnbeck\\tarnbeck.exe", "C:\\My Files\\a.txt",
                                "D:\\", "/start"}));
}

}  // namespace
}  // namespace tarnbeck::platform
