#include "cli/arguments.h"

namespace tarnbeck::cli {
namespace {

constexpr std::string_view kLanguagePrefix = "--language=";

bool KnownLanguage(std::string_view name) { return name == "English" || name == "Русский"; }

}  // namespace

ParseResult ParseArguments(const std::vector<std::string_view>& args) {
  Options options;
  std::vector<std::string> paths;
  bool options_ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (options_ended || arg.size() < 2 || arg.substr(0, 2) != "--") {
      paths.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
    } else if (arg == "--help") {
      return InfoRequest::kHelp;
    } else if (arg == "--version") {
      return InfoRequest::kVersion;
    } else if (arg == "--no-verify") {
      options.verify = false;
    } else if (arg == "--create-destination") {
      options.create_destination = true;
    } else if (arg == "--language" || arg.starts_with(kLanguagePrefix)) {
      std::string_view name;
      if (arg == "--language") {
        if (i + 1 == args.size()) return UsageError{"--language needs a language name"};
        name = args[++i];
      } else {
        name = arg.substr(kLanguagePrefix.size());
      }
      if (!KnownLanguage(name)) {
        return UsageError{"unknown language '" + std::string(name) + "' (English or Русский)"};
      }
      options.language = name;
    } else {
      return UsageError{"unknown option " + std::string(arg)};
    }
  }
  if (paths.size() < 2) return UsageError{"a source and a destination folder are needed"};
  options.destination = paths.back();
  paths.pop_back();
  options.sources = std::move(paths);
  return options;
}

std::string UsageText() {
  return "Usage: tarnbeck-cli [OPTION]... SOURCE... DESTINATION\n"
         "Copy SOURCE files into the folder DESTINATION, continuing any destination file\n"
         "that already holds the beginning of its source where it ends.\n"
         "Several SOURCE files must lie in one folder.\n"
         "\n"
         "  --no-verify           continue a shorter destination without comparing it\n"
         "                        with its source first\n"
         "  --create-destination  create DESTINATION when it does not exist\n"
         "  --language NAME       messages in English (the default) or Русский\n"
         "  --help                show this help and exit\n"
         "  --version             show the version and exit\n"
         "\n"
         "Ctrl+C (SIGINT) or SIGTERM stops the copy; what was copied is kept, and the next\n"
         "run continues it.\n"
         "\n"
         "Exit status: 0 when every file ended complete, 1 when any did not,\n"
         "2 on bad usage, 130 when stopped by a signal.\n";
}

}  // namespace tarnbeck::cli
