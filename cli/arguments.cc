/*
 * Turns the words after the program's name into Options, a help or version request, or a usage
 * error. ParseArguments walks the words once. A word that does not start with two dashes, and
 * every word after "--", is a path; the last path becomes the destination and the ones before it
 * the sources. OptionValue recognises the value-taking options in both spellings and can move the
 * shared index past a separate value. It reports a missing value through an error slot, and
 * ParseArguments checks that slot only after no option has matched the word.
 */
#include "cli/arguments.h"

#include "settings/wait_duration.h"

namespace tarnbeck::cli {
namespace {

// The value of an option given as "--name=VALUE" or "--name VALUE"; nullopt when `arg` is not
// that option. Moves `i` past a separate value.
std::optional<std::string_view> OptionValue(std::string_view name, std::string_view what,
                                            std::string_view arg,
                                            const std::vector<std::string_view>& args,
                                            std::size_t& i, std::optional<UsageError>& error) {
  // The bare option takes the next word as its value whatever it is, even one starting with two
  // dashes. At the last word there is no value, so the error is set and nullopt returned.
  if (arg == name) {
    if (i + 1 == args.size()) {
      error = UsageError{std::string(name) + " needs " + std::string(what)};
      return std::nullopt;
    }
    return args[++i];
  }
  // The character right after the name must be '=', so "--languages" is not this option.
  // "--settings=a.ini" gives "a.ini", and "--settings=" gives an empty value.
  if (arg.size() > name.size() && arg.starts_with(name) && arg[name.size()] == '=') {
    return arg.substr(name.size() + 1);
  }
  return std::nullopt;
}

// An exact, case-sensitive comparison: "english" is rejected.
bool KnownLanguage(std::string_view name) { return name == "English" || name == "Русский"; }

}  // namespace

ParseResult ParseArguments(const std::vector<std::string_view>& args) {
  Options options;
  std::vector<std::string> paths;
  bool options_ended = false;
  std::optional<UsageError> error;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // A lone "-" and any single-dash word are paths, not options.
    if (options_ended || arg.size() < 2 || arg.substr(0, 2) != "--") {
      paths.emplace_back(arg);
      continue;
    }
    // "--" itself is not kept as a path.
    if (arg == "--") {
      options_ended = true;
    } else if (arg == "--help") {
      // These return as soon as they are reached, so errors in later words are never seen, while
      // an error in an earlier word has already been returned.
      return InfoRequest::kHelp;
    } else if (arg == "--version") {
      return InfoRequest::kVersion;
    } else if (arg == "--no-verify") {
      options.verify = false;
    } else if (arg == "--create-destination") {
      options.create_destination = true;
    } else if (auto name = OptionValue("--language", "a language name", arg, args, i, error)) {
      if (!KnownLanguage(*name)) {
        return UsageError{"unknown language '" + std::string(*name) + "' (English or Русский)"};
      }
      options.language = std::string(*name);
    } else if (auto file = OptionValue("--settings", "a file name", arg, args, i, error)) {
      options.settings_file = std::string(*file);
    } else if (auto wait = OptionValue("--wait-for-device", "a duration", arg, args, i, error)) {
      // An empty result from ParseWaitDuration is taken as a word that is not a duration; an
      // engaged zero passes.
      options.wait_for_device_ms = settings::ParseWaitDuration(*wait);
      if (!options.wait_for_device_ms) {
        return UsageError{"not a duration: '" + std::string(*wait) + "' (such as 30m, 90s, 0)"};
      }
    } else if (error) {
      return *error;
    } else {
      return UsageError{"unknown option " + std::string(arg)};
    }
  }
  // With one path there is no source. For example, "a b c" gives sources a and b and destination
  // c.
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
         "  --settings FILE       take the options and the language from the window's\n"
         "                        settings file FILE (it is only read)\n"
         "  --wait-for-device DURATION\n"
         "                        how long a file whose source or destination went away\n"
         "                        with its device or network share is waited for before\n"
         "                        it ends not complete: 30m (the default), 90s, 2h;\n"
         "                        0 ends it at once\n"
         "  --help                show this help and exit\n"
         "  --version             show the version and exit\n"
         "  --                    end of the options: every later argument is a file\n"
         "                        name, even one that starts with two dashes\n"
         "\n"
         "Ctrl+C (SIGINT) or SIGTERM stops the copy; what was copied is kept, and the next\n"
         "run continues it.\n"
         "\n"
         "Exit status: 0 when every file ended complete, 1 when any did not,\n"
         "2 on bad usage, 130 when stopped by a signal.\n"
         "\n"
         "The manual page says more: man tarnbeck-cli\n";
}

}  // namespace tarnbeck::cli
