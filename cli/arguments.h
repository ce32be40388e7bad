// The command line of tarnbeck-cli.
//
//   tarnbeck-cli [--no-verify] [--create-destination] [--language English|Русский]
//                [--settings FILE] [--wait-for-device DURATION] SOURCE... DESTINATION
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tarnbeck::cli {

struct Options {
  // Compare an existing destination with its source first; nullopt: as the settings say (on).
  std::optional<bool> verify;
  bool create_destination = false;  // the answer to "create the missing destination folder?"
  // The messages' language; nullopt: as the settings say (English without settings).
  std::optional<std::string> language;
  // A settings file of the window to take the options and the language from; never written.
  std::optional<std::string> settings_file;
  // How long a file that went away with its device is waited for, in milliseconds; nullopt: as
  // the settings say (30 minutes).
  std::optional<std::int64_t> wait_for_device_ms;
  std::vector<std::string> sources;
  std::string destination;
};

enum class InfoRequest { kHelp, kVersion };

struct UsageError {
  std::string message;
};

using ParseResult = std::variant<Options, InfoRequest, UsageError>;

// Parses the arguments after the program's name. "--" ends the options; "--language=NAME" and
// "--language NAME" are both accepted, and so are both forms of --settings.
ParseResult ParseArguments(const std::vector<std::string_view>& args);

// The text of --help.
std::string UsageText();

}  // namespace tarnbeck::cli
