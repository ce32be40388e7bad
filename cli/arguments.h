// The command line of tarnbeck-cli.
//
//   tarnbeck-cli [--no-verify] [--create-destination] [--language English|Русский]
//                SOURCE... DESTINATION
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tarnbeck::cli {

struct Options {
  bool verify = true;               // compare an existing destination with its source first
  bool create_destination = false;  // the answer to "create the missing destination folder?"
  std::string language = "English";
  std::vector<std::string> sources;
  std::string destination;
};

enum class InfoRequest { kHelp, kVersion };

struct UsageError {
  std::string message;
};

using ParseResult = std::variant<Options, InfoRequest, UsageError>;

// Parses the arguments after the program's name. "--" ends the options; "--language=NAME" and
// "--language NAME" are both accepted.
ParseResult ParseArguments(const std::vector<std::string_view>& args);

// The text of --help.
std::string UsageText();

}  // namespace tarnbeck::cli
