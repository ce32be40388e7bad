#include "platform/command_line.h"

#include <cstddef>

namespace tarnbeck::platform {
namespace {

constexpr char kQuote = '"';

}  // namespace

bool IsCommandLineBlank(char c) {
  const auto code = static_cast<unsigned char>(c);
  return code >= 1 && code <= 32;
}

// How the edges are read:
// - "" where a parameter would start is a blank, whatever follows it: `a "" b` and `a ""b` both
//   give a, b. Inside a parameter it is kept: `a""b` is one parameter, as written.
// - A quote opens a stretch that runs to the next quote; one left open runs to the end of the text.
// - Only a parameter whose first and last characters are two different quotes loses them;
//   `"a b` (left open) and a lone `"` stay as written.
// So no parameter is ever empty, and none holds a blank outside a quoted stretch.
std::vector<std::string> SplitCommandLine(std::string_view command_line) {
  const std::size_t nul = command_line.find('\0');
  if (nul != std::string_view::npos) command_line = command_line.substr(0, nul);

  std::vector<std::string> parameters;
  std::size_t i = 0;
  const std::size_t end = command_line.size();
  for (;;) {
    for (;;) {
      while (i < end && IsCommandLineBlank(command_line[i])) ++i;
      if (i + 1 < end && command_line[i] == kQuote && command_line[i + 1] == kQuote) {
        i += 2;
      } else {
        break;
      }
    }
    if (i == end) break;

    const std::size_t start = i;
    while (i < end && !IsCommandLineBlank(command_line[i])) {
      if (command_line[i] == kQuote) {
        const std::size_t close = command_line.find(kQuote, i + 1);
        i = close == std::string_view::npos ? end : close + 1;
      } else {
        ++i;
      }
    }

    std::string_view parameter = command_line.substr(start, i - start);
    if (parameter.size() >= 2 && parameter.front() == kQuote && parameter.back() == kQuote) {
      parameter = parameter.substr(1, parameter.size() - 2);
    }
    parameters.emplace_back(parameter);
  }
  return parameters;
}

}  // namespace tarnbeck::platform
