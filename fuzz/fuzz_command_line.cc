// SplitCommandLine on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/command_line.h"

namespace {

using tarnbeck::fuzz::Check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> parameters = tarnbeck::platform::SplitCommandLine(text);

  // The parameters stand in the text in order, each one within its own stretch of it.
  std::size_t position = 0;
  for (const std::string& parameter : parameters) {
    Check(!parameter.empty(), "a parameter is empty");
    Check(parameter.find('\0') == std::string::npos, "a parameter holds a NUL");
    const std::size_t found = text.find(parameter, position);
    Check(found != std::string_view::npos, "a parameter is not taken from the text in order");
    position = found + parameter.size();

    bool quoted = false;
    bool plain = true;
    for (const char c : parameter) {
      if (c == '"') quoted = true;
      if (c == '"' || tarnbeck::platform::IsCommandLineBlank(c)) plain = false;
    }
    // A blank stands only in a quoted stretch: one still in the parameter, or the parameter's
    // own quotes that were taken off.
    if (!quoted && !plain) {
      Check(text.find('"' + parameter + '"') != std::string_view::npos, "a blank outside quotes");
    }
    // A parameter of neither quotes nor blanks reads back as itself.
    if (plain) {
      const std::vector<std::string> again = tarnbeck::platform::SplitCommandLine(parameter);
      Check(again.size() == 1 && again[0] == parameter, "a plain parameter does not read back");
    }
  }
  return 0;
}
